#pragma once

#include "store/records/Enums.h"
#include "views/theme/Icons.h"

#include <QString>

#include <functional>

class QLayout;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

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

// Removes and deletes every item of a layout.
void clearLayout(QLayout* layout);

// A rounded image of the file scaled to cover w x h, or a placeholder icon
// when there is no such file.
QWidget* photoBox(const std::optional<QString>& path, int width, int height, int radius,
                  int iconSize, QWidget* parent = nullptr);

}  // namespace welmora::fleet
