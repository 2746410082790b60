#include "store/integrity/LibCrypto.h"

#include "store/platform/OnDemandLibrary.h"

namespace welmora::store {
namespace {

LibCrypto resolve()
{
    LibCrypto functions{};
#ifdef WELMORA_LIBCRYPTO_FILE
    const OnDemandLibrary library(WELMORA_LIBCRYPTO_FILE);
#define WELMORA_FUNCTION(name) functions.name = library.function<decltype(&::name)>(#name)
#else
#define WELMORA_FUNCTION(name) functions.name = &::name
#endif
    WELMORA_FUNCTION(EVP_DigestFinal_ex);
    WELMORA_FUNCTION(EVP_DigestInit_ex);
    WELMORA_FUNCTION(EVP_DigestSign);
    WELMORA_FUNCTION(EVP_DigestSignInit);
    WELMORA_FUNCTION(EVP_DigestUpdate);
    WELMORA_FUNCTION(EVP_DigestVerify);
    WELMORA_FUNCTION(EVP_DigestVerifyInit);
    WELMORA_FUNCTION(EVP_MD_CTX_free);
    WELMORA_FUNCTION(EVP_MD_CTX_new);
    WELMORA_FUNCTION(EVP_PKEY_free);
    WELMORA_FUNCTION(EVP_PKEY_get_raw_public_key);
    WELMORA_FUNCTION(EVP_PKEY_new_raw_private_key);
    WELMORA_FUNCTION(EVP_PKEY_new_raw_public_key);
    WELMORA_FUNCTION(EVP_sha256);
    WELMORA_FUNCTION(OPENSSL_cleanse);
    WELMORA_FUNCTION(OPENSSL_init_crypto);
    WELMORA_FUNCTION(RAND_bytes);
#undef WELMORA_FUNCTION
    // Before any other call, which would set the library up with its exit
    // handler: that handler frees the per-thread state of every thread,
    // while pool threads may still be running and free their own as they
    // end (a double free, or a lost random generator). Without it each
    // thread frees its own and the process's own state ends with it.
    functions.OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    return functions;
}

}  // namespace

const LibCrypto& libCrypto()
{
    // A static's first initialisation runs once even when threads race to it,
    // and runs again on the next call if it threw.
    static const LibCrypto functions = resolve();
    return functions;
}

}  // namespace welmora::store
