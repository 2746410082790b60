#pragma once

#include "store/sql/Watch.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>

#include <concepts>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace welmora::store {

// The watch queries that the panels of one screen share. The first panel that
// asks for a query makes its watch; every later request for the same query
// gets that watch, so the query runs once per change for the whole screen,
// not once per panel. The watches belong to the share, and the share to the
// screen, so they end with it. Used on the window thread only.
//
//     auto* share = new WatchShare(this);                          // in the screen
//     auto* all = share->get(protocols, &ProtocolRepository::watchAll);
//     auto* mine = share->get(protocols, &ProtocolRepository::watchForVehicle, vehicleId);
//
// Panels listen with their own context (bindWatch(panel, all, ...)), so a
// panel that goes away takes only its listener with it. See docs/watches.md.
class WatchShare final : public QObject {
public:
    explicit WatchShare(QObject* screen) : QObject(screen) {}

    // The watch that `(repository.*make)(owner, args...)` makes, made once for
    // each repository object, function and set of arguments.
    template <class Repo, class T, class... Params, class... Args>
    Watch<T>* get(Repo& repository, Watch<T>* (Repo::*make)(QObject*, Params...), Args&&... args)
    {
        QString key = QStringLiteral("%1/").arg(quintptr(&repository), 0, 16) + memberKey(make);
        (appendKey(key, args), ...);
        return get<T>(key, [&](QObject* owner) {
            return (repository.*make)(owner, std::forward<Args>(args)...);
        });
    }

    // The watch under `key`, made by `make(owner)` (returning a Watch<T>*
    // that belongs to `owner`) the first time. A key names one query: asking
    // for it with another value type is a programming error.
    template <class T, class Make>
    Watch<T>* get(const QString& key, Make make)
    {
        if (WatchBase* known = watches_.value(key)) {
            auto* typed = dynamic_cast<Watch<T>*>(known);
            if (!typed) {
                throw std::logic_error("WatchShare: one key asked for with two value types");
            }
            return typed;
        }
        Watch<T>* made = make(this);
        watches_.insert(key, made);
        return made;
    }

    // How many different watches the share holds.
    int count() const
    {
        int n = 0;
        for (const QPointer<WatchBase>& watch : watches_) {
            n += watch ? 1 : 0;
        }
        return n;
    }

private:
    template <class M>
    static QString memberKey(M member)
    {
        QByteArray bytes(sizeof(M), '\0');
        std::memcpy(bytes.data(), &member, sizeof(M));
        return QString::fromLatin1(bytes.toHex());
    }

    template <class A>
    static void appendKey(QString& key, const A& arg)
    {
        key += QLatin1Char('/');
        if constexpr (std::integral<std::remove_cvref_t<A>>) {
            key += QString::number(arg);
        } else {
            const QString text(arg);
            key += QString::number(text.size()) + QLatin1Char(':') + text;
        }
    }

    QHash<QString, QPointer<WatchBase>> watches_;
};

}  // namespace welmora::store
