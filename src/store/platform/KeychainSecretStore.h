#pragma once

#include "store/platform/SecretStore.h"

namespace welmora::store {

// The platform's secure store through QtKeychain: the Windows credential store,
// the Secret Service on Linux. Never falls back to keeping values in a plain
// settings file: without a secure store every call fails.
class KeychainSecretStore final : public SecretStore {
public:
    static constexpr auto kServiceName = "Welmora";

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
};

}  // namespace welmora::store
