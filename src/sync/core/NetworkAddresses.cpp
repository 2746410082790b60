/*
 * Lists this computer's IPv4 addresses for a phone to connect to, and formats a remaining time.
 * The asynchronous listing runs the synchronous one in the background; that one drops loopback and
 * IPv6 addresses, marks private ones and sorts the rest with compareAddressCandidates.
 */
#include "sync/core/NetworkAddresses.h"

#include "store/sql/Background.h"

#include <QNetworkInterface>

#include <algorithm>

namespace welmora::sync {

bool isPrivateIpv4(const QString& address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return false;
    }
    bool firstOk = false;
    bool secondOk = false;
    const int first = parts[0].toInt(&firstOk);
    const int second = parts[1].toInt(&secondOk);
    if (!firstOk || !secondOk) {
        return false;
    }
    return first == 10 || (first == 192 && second == 168) ||
           (first == 172 && second >= 16 && second <= 31);
}

bool isVirtualAdapter(const QString& interfaceName)
{
    const QString name = interfaceName.toLower();
    for (const char* part : {"vethernet", "virtualbox", "vmware", "docker", "loopback"}) {
        if (name.contains(QLatin1String(part))) {
            return true;
        }
    }
    // These short prefixes count only at the start, so a name with "br-" in its middle is not
    // taken for a bridge.
    return name.startsWith(QLatin1String("veth")) || name.startsWith(QLatin1String("br-"));
}

bool compareAddressCandidates(const NetworkAddressCandidate& a, const NetworkAddressCandidate& b)
{
    const bool aVirtual = isVirtualAdapter(a.interfaceName);
    const bool bVirtual = isVirtualAdapter(b.interfaceName);
    if (aVirtual != bVirtual) {
        return !aVirtual;
    }
    if (a.isPrivate != b.isPrivate) {
        return a.isPrivate;
    }
    return a.address < b.address;
}

std::vector<NetworkAddressCandidate> listLanIpv4AddressesNow()
{
    std::vector<NetworkAddressCandidate> candidates;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback()) {
                continue;
            }
            const QString text = ip.toString();
            // The readable name is what isVirtualAdapter matches during the sort.
            candidates.push_back({text, interface.humanReadableName(), isPrivateIpv4(text)});
        }
    }
    std::sort(candidates.begin(), candidates.end(), compareAddressCandidates);
    return candidates;
}

QCoro::Task<std::vector<NetworkAddressCandidate>> listLanIpv4Addresses()
{
    auto work = []() {
        return listLanIpv4AddressesNow();
    };
    std::vector<NetworkAddressCandidate> list = co_await store::runInBackground(std::move(work));
    co_return list;
}

QString formatRemaining(std::chrono::milliseconds remaining)
{
    // Part seconds are cut off and negative times become 0:00. 65,900 ms gives 65 seconds, shown
    // as 1:05; an hour shows as 60:00.
    const qint64 seconds = std::max<qint64>(0, remaining.count() / 1000);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace welmora::sync
