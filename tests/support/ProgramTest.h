// A test that starts the program: its path from TOVAK_BIN, a scratch folder, and TEMP
// naming that folder, so that runs leave their native code there.
#pragma once

#include "TestSupport.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("TOVAK_BIN");
        ASSERT_NE(bin, nullptr) << "TOVAK_BIN is not set";
        program_ = bin;
        env_ = {{"TEMP", dir_.path()}};
    }
    std::string program_;
    EnvChanges env_;
    TempDir dir_;
};
