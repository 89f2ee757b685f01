// The next name for a taken result file: the odometer over the characters
// before the first ".", its limits, and the names one search walks through.
#include <gtest/gtest.h>

#include <string>

#include "run/file_name_increment.h"

namespace {

// Drives increment_file_name() through the global candidate_name: a name is loaded, stepped once,
// read back and compared with a table row. The tables expect the last 0-9 or A-Z before the first
// "." to go up, with 9 and Z wrapping to 0 and A and carrying to the left. An empty name
// afterwards is the sign of failure. The last test loads the global once and keeps stepping it, so
// there each name grows out of the one before.
std::string incremented(const std::string& name)
{
    // Passing the size keeps a zero byte inside the name, which one of the rows needs.
    candidate_name = Text(name.data(), name.size());
    increment_file_name();
    return std::string(candidate_name.data(), candidate_name.length());
}

struct Case {
    std::string name;
    std::string next;  // empty: no further name
};

void check(const Case* cases, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        const std::string next = incremented(c.name);
        EXPECT_EQ(next, c.next) << "after " << c.name;
        // A failed step leaves an empty name, so the rule that a step keeps the length applies to
        // successes alone.
        if (!next.empty()) {
            EXPECT_EQ(next.size(), c.name.size()) << "length of " << c.name;
        }
    }
}

TEST(FileNameIncrement, AdvancesTheCharactersBeforeTheFirstDot)
{
    // In "RESZ9.TXT" the 9 becomes 0 and carries, Z becomes A and carries, and S becomes T, giving
    // "RETA0.TXT". In "FILE-9.TXT" the carry crosses the "-" and reaches E.
    const Case cases[] = {
        {"RESULT.TXT", "RESULU.TXT"},
        {"OUT.TXT", "OUU.TXT"},
        {"OUZ.TXT", "OVA.TXT"},
        {"RES9.TXT", "RET0.TXT"},
        {"RESZ9.TXT", "RETA0.TXT"},
        {"OUT09.TXT", "OUT10.TXT"},
        {"00.TXT", "01.TXT"},
        {"AB.TXT", "AC.TXT"},
        {"AB9.TXT", "AC0.TXT"},
        {"MD5.TXT", "MD6.TXT"},
        {"FILE-1.TXT", "FILE-2.TXT"},
        {"FILE-9.TXT", "FILF-0.TXT"},
        {"FILE_Z.TXT", "FILF_A.TXT"},
        {"RESUL~1.TXT", "RESUL~2.TXT"},
        {"RESUL~9.TXT", "RESUM~0.TXT"},
        {"RES.TAR.GZ", "RET.TAR.GZ"},
        {"NAME", "NAMF"},
        {"NAMZ", "NANA"},
        {"C:\\X.TXT", "C:\\Y.TXT"},
        {"C:\\MY.DIR\\OUT", "C:\\MZ.DIR\\OUT"},
        {"AB", "AC"},
        {"A8", "A9"},
        {"AY", "AZ"},
        {"OU9..", "OV0.."},
        {"OUT.", "OUU."},
        // Everything outside 0-9 and A-Z is passed over as if it carried.
        {"AbC.TXT", "AbD.TXT"},
        {"AB\xFF.TXT", "AC\xFF.TXT"},
        {std::string("AB\0.TXT", 7), std::string("AC\0.TXT", 7)},
        {"ZY9Z.Z9", "ZZ0A.Z9"},
        {"ZX:Z9.TXT", "ZY:A0.TXT"},
    };
    check(cases, std::size(cases));
}

TEST(FileNameIncrement, FailsAndEmptiesTheName)
{
    // The first character is never advanced: in "09.TXT" the 9 wraps and the carry finds only the
    // leading 0, so the step fails although 0 could go up. The split literal "A\xFF" "9.TXT" keeps
    // the 9 out of the hex escape.
    const Case cases[] = {
        {"A.TXT", ""},
        {".TXT", ""},
        {"..\\OUT.TXT", ""},
        {"AZ.TXT", ""},
        {"A99.TXT", ""},
        {"09.TXT", ""},
        {"N999", ""},
        {"C:\\Z.TXT", ""},
        {"", ""},
        {"A", ""},
        {"AZZZ", ""},
        {"ab.txt", ""},
        {"A--.TXT", ""},
        {"A\xFF" "9.TXT", ""},
    };
    check(cases, std::size(cases));
}

TEST(FileNameIncrement, AtMost253CharactersBeforeTheFirstDot)
{
    // 1 + 250 + 1 characters, so adding "T" reaches the limit of 253 and adding "TU" passes it by
    // one.
    const std::string stem252 = "R" + std::string(250, 'E') + "S";
    const Case cases[] = {
        {stem252 + "T", stem252 + "U"},
        {stem252 + "T.TXT", stem252 + "U.TXT"},
        {stem252 + "TU", ""},
        {stem252 + "TU.TXT", ""},
        {stem252 + "TUV.TXT", ""},
        {stem252 + "TUVWXYZ", ""},
        // The first dot decides, not the last one.
        {"AB." + stem252 + "TU", "AC." + stem252 + "TU"},
        {stem252 + "TU." + "AB.TXT", ""},
    };
    check(cases, std::size(cases));
}

TEST(FileNameIncrement, TheNamesOfOneSearchFromRESULT)
{
    const char* const names[] = {
        "RESULT.TXT", "RESULU.TXT", "RESULV.TXT", "RESULW.TXT", "RESULX.TXT",
        "RESULY.TXT", "RESULZ.TXT", "RESUMA.TXT", "RESUMB.TXT", "RESUMC.TXT",
        "RESUMD.TXT", "RESUME.TXT", "RESUMF.TXT", "RESUMG.TXT", "RESUMH.TXT",
        "RESUMI.TXT", "RESUMJ.TXT", "RESUMK.TXT", "RESUML.TXT", "RESUMM.TXT",
        "RESUMN.TXT",
    };
    candidate_name = names[0];
    for (std::size_t i = 1; i < std::size(names); ++i) {
        increment_file_name();
        EXPECT_EQ(std::string(candidate_name.data(), candidate_name.length()), names[i])
            << "increment " << i;
    }
}

}  // namespace
