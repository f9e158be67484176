#pragma once
// The local clock's time as text, the same on every platform: the log's time stamps and the run
// records' times and folder names are all written through here.

#include <ctime>
#include <string>

namespace tavno {

std::tm local_time(std::time_t time);
// `format` as std::strftime takes it; the text it gives, up to 63 bytes.
std::string local_time_text(std::time_t time, const char* format);

}  // namespace tavno
