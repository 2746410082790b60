#pragma once

#include <QMargins>
#include <QString>

class QHBoxLayout;
class QLayout;
class QVBoxLayout;
class QWidget;

namespace welmora::views {

// Lays `screen` out as a details screen: a title bar at the top, a divider under it and
// `body` filling the rest. Returns the title bar's row for the screen to fill.
QHBoxLayout* addDetailsFrame(QWidget* screen, QWidget* body, const QMargins& titleMargins,
                             int titleSpacing);

// Removes every item of `layout`; its widgets are hidden at once and deleted later, so a
// slot of one of them may clear the layout it sits in.
void clearLayout(QLayout* layout);

// While what `watch` reads is not there, puts in `box` what stands in its place: the
// error panel (`errorTitle`, named `errorName`) or the spinner. False once it is there.
bool addPendingState(QVBoxLayout* box, bool failed, const QString& errorText, bool ready,
                     const QString& errorTitle, const QString& errorName);

template <class AnyWatch>
bool addPendingState(QVBoxLayout* box, const AnyWatch& watch, bool ready, const QString& errorTitle,
                     const QString& errorName)
{
    const bool failed = watch.hasError();
    return addPendingState(box, failed, failed ? watch.errorText() : QString(), ready, errorTitle,
                           errorName);
}

}  // namespace welmora::views
