#pragma once

#include "store/sql/CombinedWatch.h"
#include "store/sql/Watch.h"

#include <QWidget>

#include <functional>

namespace welmora::views {

// Shows a watch query in a widget. onState(watch) runs at once when the watch
// already has a state (data or error) and again at every change, for as long
// as `widget` lives; before the first result the widget keeps the look it was
// built with (its "loading" look). The watch should belong to the widget (or
// to one of its children), so it stops with it.
template <class T, class F>
QMetaObject::Connection bindWatch(QWidget* widget, store::Watch<T>* watch, F onState)
{
    return watch->listen(widget, std::move(onState));
}

// The same with one callback for data and one for an error (the error's text).
template <class T>
struct WatchHandlers {
    std::function<void(const T& value)> data;
    std::function<void(const QString& error)> error;
};

template <class T>
QMetaObject::Connection bindWatch(QWidget* widget, store::Watch<T>* watch,
                                  WatchHandlers<T> handlers)
{
    return watch->listen(widget, [handlers = std::move(handlers)](const store::Watch<T>& w) {
        if (w.hasData()) {
            if (handlers.data) {
                handlers.data(w.value());
            }
        } else if (w.hasError()) {
            if (handlers.error) {
                handlers.error(w.errorText());
            }
        }
    });
}

// The same for a combined watch (several queries combined into one value).
template <class R, class... Ts, class F>
QMetaObject::Connection bindWatch(QWidget* widget, store::CombinedWatch<R, Ts...>* watch, F onState)
{
    return watch->listen(widget, std::move(onState));
}

template <class R, class... Ts>
QMetaObject::Connection bindWatch(QWidget* widget, store::CombinedWatch<R, Ts...>* watch,
                                  WatchHandlers<R> handlers)
{
    return watch->listen(widget,
                         [handlers = std::move(handlers)](const store::CombinedWatch<R, Ts...>& w) {
                             if (w.hasData()) {
                                 if (handlers.data) {
                                     handlers.data(w.value());
                                 }
                             } else if (w.hasError()) {
                                 if (handlers.error) {
                                     handlers.error(w.errorText());
                                 }
                             }
                         });
}

}  // namespace welmora::views
