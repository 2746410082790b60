#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <vector>

namespace welmora::sync {

// An IPv4 address of this computer that a phone on the same network might reach.
struct NetworkAddressCandidate {
    QString address;
    QString interfaceName;
    bool isPrivate = false;
    bool operator==(const NetworkAddressCandidate&) const = default;
};

// 10.x, 172.16-31.x and 192.168.x; anything that is not four dotted parts
// whose first two read as numbers is not private.
bool isPrivateIpv4(const QString& address);
// Interface names of virtual switches, VM and container adapters, and loopbacks.
bool isVirtualAdapter(const QString& interfaceName);
// Real adapters first, then private addresses, then the texts in plain order.
bool compareAddressCandidates(const NetworkAddressCandidate& a, const NetworkAddressCandidate& b);
// Every non-loopback IPv4 address of every interface, sorted.
std::vector<NetworkAddressCandidate> listLanIpv4AddressesNow();
QCoro::Task<std::vector<NetworkAddressCandidate>> listLanIpv4Addresses();

// "4:59": whole minutes, ":", seconds modulo 60 with two digits.
QString formatRemaining(std::chrono::milliseconds remaining);

}  // namespace welmora::sync
