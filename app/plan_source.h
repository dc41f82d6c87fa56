// Where a command's plan comes from: a file, or standard input for "-", read and decoded
// exactly as the window reads a file.
#pragma once

#include <QString>

#include <string>

namespace vendrel {

// All of standard input, up to the plan file limit. False with the reason (one line) when
// it is larger, cannot be read or is empty.
bool ReadStandardInput(std::string &bytes, std::u16string &error);

// The decoded text of the file `name`, or of standard input when name is "-". False with
// the reason when it cannot be read or holds nothing.
bool ReadPlanSource(const QString &name, std::u16string &text, std::u16string &error);

} // namespace vendrel
