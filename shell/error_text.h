// The texts of DOS, network, I/O and run-time error codes, and the boxed report shown when a
// program stops on a run-time error.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

// The text of an error code, exactly as the table holds it (some texts end in a blank);
// "Unknown Error!" for a code not in the table.
std::string ErrorText(uint16_t code);

// Covers the screen with light shade (B0h, light grey on black) and shows " Error! " asking the
// user to note the details and call the maker: the address as segment:offset in decimal, the
// code and its ErrorText, then the file the error concerns when one is given, with one "O&k"
// button. After the box the screen is reset.
void ShowRunTimeErrorReport(uint16_t code, uint16_t segment, uint16_t offset,
                            const std::string& file = {});

}  // namespace shell
