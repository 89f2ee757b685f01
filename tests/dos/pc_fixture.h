// A fresh stand-in PC for each test, in a temporary directory of its own,
// with the side's selector taken as its start-up takes it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/dos/pc.h"

class PcTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new machine with these switches; the selector taken, the console undecided.
    void restart(const standin::Switches& switches);

    static void write_file(const std::string& name, const std::string& bytes);
    static std::string read_file(const std::string& name);
    static bool file_exists(const std::string& name);
    static void make_directory(const std::string& name);
    // Handle 1 into a file of the temporary directory; returns its name.
    std::string capture_standard_output();

    std::string directory_;

private:
    std::string previous_directory_;
    int captured_fd_ = -1;
};

// The side's argument vector, argument 1 first.
std::vector<std::string> side_arguments();
