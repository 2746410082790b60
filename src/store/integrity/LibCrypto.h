#pragma once

// Include from .cpp files only: it brings in OpenSSL's headers.

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace welmora::store {

// The functions of OpenSSL's libcrypto that the store calls, under their
// own names. Outside Windows the library is opened the first time they are
// asked for (store/platform/OnDemandLibrary.h), so that the program's start
// does not load it: nothing before the first window hashes, signs or draws
// an id.
struct LibCrypto {
    decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex;
    decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex;
    decltype(&::EVP_DigestSign) EVP_DigestSign;
    decltype(&::EVP_DigestSignInit) EVP_DigestSignInit;
    decltype(&::EVP_DigestUpdate) EVP_DigestUpdate;
    decltype(&::EVP_DigestVerify) EVP_DigestVerify;
    decltype(&::EVP_DigestVerifyInit) EVP_DigestVerifyInit;
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free;
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new;
    decltype(&::EVP_PKEY_free) EVP_PKEY_free;
    decltype(&::EVP_PKEY_get_raw_public_key) EVP_PKEY_get_raw_public_key;
    decltype(&::EVP_PKEY_new_raw_private_key) EVP_PKEY_new_raw_private_key;
    decltype(&::EVP_PKEY_new_raw_public_key) EVP_PKEY_new_raw_public_key;
    decltype(&::EVP_sha256) EVP_sha256;
    decltype(&::OPENSSL_cleanse) OPENSSL_cleanse;
    decltype(&::OPENSSL_init_crypto) OPENSSL_init_crypto;
    decltype(&::RAND_bytes) RAND_bytes;
};

// The functions, from any thread; the first call loads the library and sets
// it up without its exit handler (see LibCrypto.cpp). Throws
// DataException when it cannot be loaded (the next call tries again).
const LibCrypto& libCrypto();

}  // namespace welmora::store
