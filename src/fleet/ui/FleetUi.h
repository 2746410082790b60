#pragma once

#include "store/records/Enums.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/widgets/DetailsFrame.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QLayout;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace welmora::services {
class AppServices;
class Thumbnails;
}  // namespace welmora::services

namespace welmora::fleet {

// Small pieces shared by the fleet screens.

// The pill icon of a due-date status (none for ok and unset).
std::optional<views::icons::Glyph> complianceGlyph(store::ComplianceStatus status);
// The pill icon of a fleet status.
views::icons::Glyph vehicleStatusGlyph(store::VehicleFleetStatus status);

QPushButton* filledButton(const QString& text, const QString& objectName,
                          std::function<void()> onClick, QWidget* parent = nullptr);
QPushButton* textButton(const QString& text, const QString& objectName,
                        std::function<void()> onClick, QWidget* parent = nullptr);
// The round back arrow of a pushed screen ("Wstecz").
QToolButton* backButton(QWidget* parent);

// A vertical scroll area whose content is a column of `spacing`, at most
// `maxWidth` wide and centred; returns the column's layout in `column`.
QScrollArea* scrollingColumn(QVBoxLayout*& column, int maxWidth, int spacing, QWidget* parent);

// What a list page fills: a box for its loading, error and empty looks, and its content,
// hidden until there is data, with the content's column.
struct ListPageFrame {
    QScrollArea* scroll;
    QVBoxLayout* stateBox;
    QWidget* content;
    QVBoxLayout* contentColumn;
};

// Lays `page` out as a list page: `header` on top, below it a scrolling column of at most
// `maxWidth` with the state box above the content (its column spaced 14).
ListPageFrame addListPageFrame(QWidget* page, QWidget* header, int maxWidth, int spacing);

// The header of a list page with its one filled button that adds a record.
QWidget* listPageHeader(const QString& title, const QString& subtitle, const QString& addText,
                        const QString& addName, views::icons::Glyph addGlyph,
                        std::function<void()> onAdd, QWidget* page);

// What a list page shows while it has no records: an empty state with one
// filled button that adds the first record.
struct AddFirstState {
    views::icons::Glyph glyph;
    QString title;
    QString message;
    QString buttonText;
    QString buttonName;
    QString name;
};

// Puts the empty state in `box`, 40 below its top and centred.
void showAddFirst(QVBoxLayout* box, const AddFirstState& state, std::function<void()> onAdd);

namespace detail {

template <class Form>
QCoro::Task<void> showNewRecordForm(QWidget* from, services::AppServices* services)
{
    co_await Form::show(from, *services);
}

}  // namespace detail

// Opens the form of a new record (`Form::show`) over `page`. The record
// reaches the page through the page's own watch, so the form's result is
// not needed.
template <class Form>
void openNewRecordForm(QWidget* page, services::AppServices& services)
{
    views::spawn(page, detail::showNewRecordForm<Form>(page, &services));
}

using views::clearLayout;

// A rounded image of the file scaled to cover w x h (decoded off the window
// thread at that size), or a placeholder icon when there is no such file.
QWidget* photoBox(services::Thumbnails& thumbnails, const std::optional<QString>& path, int width,
                  int height, int radius, int iconSize, QWidget* parent = nullptr);

}  // namespace welmora::fleet
