#pragma once

#include "store/integrity/Ed25519KeyPair.h"
#include "store/sql/InFlight.h"
#include "store/platform/SecretStore.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace welmora::store {

// A failure to load or make the device's signing key. The message is Polish
// and never contains the key.
class SigningKeyException : public DataException {
public:
    using DataException::DataException;
};

// The device's Ed25519 signing key. Its 32-byte seed lives in the secret store
// under kSeedKey, in base64 (44 characters), and is made on first use when the
// store has no such entry. Any other outcome of the store (an error, a value
// that is not base64 of 32 bytes) fails with SigningKeyException and leaves
// the stored value as it is; nothing is kept, so the next call tries again.
// Overlapping first calls, also of different key stores over one secret
// store, share one loading and so make at most one seed.
class DeviceKeyStore {
public:
    static constexpr auto kSeedKey = "wlm_protocol_signing_key_seed_v1";

    explicit DeviceKeyStore(SecretStore& secrets) : secrets_(secrets) {}

    QCoro::Task<Ed25519KeyPair> keyPair();
    // The Ed25519 signature of `message` in base64 (88 characters).
    QCoro::Task<QString> sign(QByteArray message);
    // The public key in base64 (44 characters).
    QCoro::Task<QString> publicKeyBase64();

private:
    static QCoro::Task<Ed25519KeyPair> loadOrCreate(SecretStore& secrets);

    SecretStore& secrets_;
    std::optional<Ed25519KeyPair> keyPair_;
};

}  // namespace welmora::store
