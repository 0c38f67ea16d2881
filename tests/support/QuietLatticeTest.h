#pragma once
// A test during which the standard error stream is captured and dropped: the lattice
// filters write a line there at every order change, and the randomised renders change
// the order in nearly every block. The capture ends in TearDown, so also after a
// failed assertion.
#include <gtest/gtest.h>

namespace tsv::test {

class QuietLatticeTest : public ::testing::Test {
protected:
    void SetUp() override { ::testing::internal::CaptureStderr(); }
    void TearDown() override { ::testing::internal::GetCapturedStderr(); }
};

}  // namespace tsv::test
