// What the rest of the stand-in needs of its stream library.
#pragma once

namespace standin {

// Closes every open stream, writing out its buffer: msvcrt's exit does this.
void close_every_stream();

}  // namespace standin
