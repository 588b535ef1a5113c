// The publisher's RSA key pair as a PEM private key, for the tools that
// produce a key file and a control file (veridon-cd keygen, keyfile,
// encrypt-control, and the mastering).
#pragma once

#include <string>
#include <string_view>

#include "formats/LbRSA.h"

namespace veridon {

// A new 512-bit RSA key pair with public exponent 65537, as PEM text
// (PKCS #8 "PRIVATE KEY"). It holds the private key: write it only to a file
// that its owner alone can read, and never print or log it.
std::string NewRsaKeyPairPem();

// Reads a PEM private key into the component: the encryption key gets the
// modulus and the private exponent, the decryption key the modulus and the
// public exponent (their Passphrase fields are left as they are).
// A key protected by a passphrase (an encrypted PEM key) is opened with
// `passphrase`; without one it is refused as such. ELbException for text that
// is not an RSA private key, a passphrase that does not open it, or a key
// that is not 512 bits.
void LoadPemKeyPair(std::string_view pem, TLbRSA& rsa, const std::string* passphrase = nullptr);

}  // namespace veridon
