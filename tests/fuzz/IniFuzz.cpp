// Arbitrary bytes as an ini file: reads of a few keys, then a write, which must keep the file
// readable and give back the value written.
#include "FuzzSupport.h"
#include "KWIni.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = fuzz::writeScratchFile("fuzz.ini", data, size);
    for (const char* section : {"settings", "a]b"}) {
        for (const char* key : {"key", ";Key"}) {
            (void)KWIni::ReadString(file, section, key, "default");
            (void)KWIni::ReadInteger(file, section, key, -1);
            (void)KWIni::ReadBool(file, section, key, true);
        }
    }
    fuzz::check(KWIni::WriteString(file, "Settings", "Key", "written value"));
    fuzz::check(KWIni::ReadString(file, "Settings", "Key", "") == "written value");
    fuzz::check(KWIni::WriteInteger(file, "Other", "Number", 0x7fffffff));
    fuzz::check(KWIni::ReadInteger(file, "Other", "Number", 0) == 0x7fffffff);
    fuzz::check(KWIni::ReadString(file, "Settings", "Key", "") == "written value");
    return 0;
}
