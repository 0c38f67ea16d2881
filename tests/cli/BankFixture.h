#pragma once
// Writes a preset bank file for the tests: the 16 slots of a fresh effect, with
// slot 3 changed to short delays (Delay L 0.125 s, Delay R 0.2 s), Mix 1 and
// default image 2 as its left bitmap, and named "Short".
#include <string>

namespace tsv::test {

class BankFixture {
public:
    static void write(const std::string& path);
};

}  // namespace tsv::test
