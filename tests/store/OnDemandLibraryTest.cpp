#include "store/integrity/LibCrypto.h"
#include "store/platform/OnDemandLibrary.h"
#include "store/sql/SqlErrors.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace welmora::store;

#ifndef Q_OS_WIN

// A library or a function that is not there fails with the Polish reason
// and the loader's own, and no crash at the call that needed it.
TEST(OnDemandLibrary, SaysInPolishWhatIsMissing)
{
    struct Case {
        const char* library;
        const char* function;
        const char* said;
    };
    const Case cases[] = {
        {"libwelmora-brak.so.1", "RAND_bytes",
         "Nie udało się wczytać biblioteki libwelmora-brak.so.1 ("},
        {"libcrypto.so.3", "welmora_no_such_function",
         "W bibliotece libcrypto.so.3 brakuje funkcji welmora_no_such_function ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        try {
            const OnDemandLibrary library(c.library);
            library.function<void (*)()>(c.function);
            ADD_FAILURE() << "no exception";
        } catch (const DataException& error) {
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.said))) << error.what();
            EXPECT_TRUE(message.endsWith(QStringLiteral("). Zainstaluj program ponownie.")))
                << error.what();
        }
    }
}

#endif

// The functions opened on demand are the very ones of the libcrypto that
// the sync code links: one copy of the library, one random generator and
// one provider table in the process.
TEST(LibCrypto, IsTheLibraryTheProcessAlreadyHas)
{
    const LibCrypto& crypto = libCrypto();
    EXPECT_EQ(&libCrypto(), &crypto);
    EXPECT_EQ(crypto.RAND_bytes, &::RAND_bytes);
    EXPECT_EQ(crypto.EVP_DigestSign, &::EVP_DigestSign);
    EXPECT_EQ(crypto.EVP_sha256, &::EVP_sha256);
    EXPECT_EQ(crypto.OPENSSL_cleanse, &::OPENSSL_cleanse);
    EXPECT_EQ(crypto.EVP_sha256(), ::EVP_sha256());

    std::array<unsigned char, 32> first{};
    std::array<unsigned char, 32> second{};
    ASSERT_EQ(crypto.RAND_bytes(first.data(), int(first.size())), 1);
    ASSERT_EQ(crypto.RAND_bytes(second.data(), int(second.size())), 1);
    EXPECT_NE(first, second);
}

// The library is set up without its exit handler. That handler frees the
// per-thread state of every thread that used it, while the pool threads are
// still ending and free their own (a double free now and then, when a test
// program exits). Here a handler of ours runs after the library's would
// have: a library torn down at exit fails the draw or crashes.
TEST(LibCryptoDeathTest, IsStillWholeWhenTheProcessExits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit([] {
                std::array<unsigned char, 16> bytes{};
                const bool drawn = libCrypto().RAND_bytes(bytes.data(), int(bytes.size())) == 1;
                std::fputs(drawn ? "drawn at exit\n" : "nothing drawn at exit\n", stderr);
                std::_Exit(drawn ? 0 : 3);
            });
            std::thread([] {
                std::array<unsigned char, 16> bytes{};
                libCrypto().RAND_bytes(bytes.data(), int(bytes.size()));
            }).join();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "drawn at exit");
}
