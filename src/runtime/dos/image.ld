/* The layout of dosdigest.exe: the three sections that the loader knows, the
   entry point first in .text (the loader holds it there), the static
   constructors' table in .data, and the bounds of .bss, which the entry point
   clears. */
OUTPUT_FORMAT("coff-go32")
ENTRY(start)
SECTIONS
{
  .text 0x1000 + SIZEOF_HEADERS : {
    *(.text$0) *(.text) *(.text.*) *(.text$*)
    *(.rdata) *(.rdata$*) *(.rodata) *(.rodata.*)
    . = ALIGN(0x200);
  }
  .data ALIGN(0x200) : {
    _runtime_ctors_begin = . ;
    *(SORT(.ctors.*)) *(.ctors)
    _runtime_ctors_end = . ;
    *(.data) *(.data.*) *(.data$*)
    . = ALIGN(0x200);
  }
  .bss SIZEOF(.data) + ADDR(.data) : {
    _runtime_bss_begin = . ;
    *(.bss) *(.bss.*) *(.bss$*) *(COMMON)
    . = ALIGN(4);
    _runtime_bss_end = . ;
  }
  /DISCARD/ : { *(.comment) *(.drectve) *(.note*) *(.debug*) }
}
