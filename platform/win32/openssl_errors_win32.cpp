// OpenSSL's error queue, left out of veridon.exe. The menu uses two parts of
// libcrypto, MD5 and the big-number functions of the control file's RSA
// operation, and reads the result of every call (platform/digest.cpp,
// formats/LbRSA.cpp); it never reads the error queue. The big-number functions
// also record each failure there, and the queue's code starts the library's
// whole initialisation (its configuration, its providers and every algorithm
// of the default provider): two thirds of a megabyte of the program, read from
// the disc at every start. These three entry points, linked into the program
// ahead of the library, record nothing, so the linker takes none of that; a
// failure still reaches the caller through the function's result. Should the
// program come to use anything else of the error queue, the library's own
// definitions of these three come along and the link fails on them twice.
// Only veridon.exe links this file; the tests link the library whole.
#include <openssl/err.h>

extern "C" {

void ERR_new(void) {}

void ERR_set_debug(const char* /*file*/, int /*line*/, const char* /*func*/) {}

void ERR_set_error(int /*lib*/, int /*reason*/, const char* /*fmt*/, ...) {}

}  // extern "C"
