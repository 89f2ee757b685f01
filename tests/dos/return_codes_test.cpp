// The return codes that dosdigest.exe's loader (NASM) and the C++ program
// share: each side has its own copy, so this compares them. The loader's
// RC_* equates are read from its source as NASM reads them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/return_codes.h"

namespace {

// "RC_NAME equ N" lines, with any blanks around the words and a comment after.
std::map<std::string, int> loader_return_codes()
{
    std::ifstream source(LOADER_SOURCE);
    std::map<std::string, int> codes;
    for (std::string line; std::getline(source, line);) {
        std::istringstream words(line.substr(0, line.find(';')));
        std::string name;
        std::string equ;
        std::string value;
        std::string more;
        if (!(words >> name >> equ >> value) || words >> more) continue;
        if (name.rfind("RC_", 0) != 0 || (equ != "equ" && equ != "EQU")) continue;
        if (value.find_first_not_of("0123456789") != std::string::npos) continue;
        codes[name] = std::stoi(value);
    }
    return codes;
}

TEST(ReturnCodes, LoaderAndProgramAgree)
{
    std::map<std::string, int> codes = loader_return_codes();
    ASSERT_FALSE(codes.empty()) << "no RC_ equates in " << LOADER_SOURCE;

    // The start-up's lack of a selector is the loader's lack of descriptors.
    ASSERT_EQ(codes.count("RC_DESCRIPTORS"), 1u);
    EXPECT_EQ(codes["RC_DESCRIPTORS"], int{platform::return_code_no_descriptors});

    // The loader's codes start where the program's own end, and none of the
    // loader's is one of the program's.
    int lowest = 255;
    for (const auto& [name, code] : codes) {
        if (code < lowest) lowest = code;
        EXPECT_NE(code, int{platform::return_code_failed}) << name;
        EXPECT_NE(code, 0) << name;
    }
    EXPECT_EQ(lowest, int{platform::first_loader_return_code});
}

}  // namespace
