/*
 * Presents a watched list of protocols under a title with their count. The constructor builds four
 * alternative parts, for error, loading, empty and list, and hides them all; each call of
 * showProtocols then makes exactly one visible. Until the first call only the title shows. The
 * parts are kept between calls, and only the error panel is rebuilt, when its text changes.
 */
#include "fleet/ui/ProtocolHistory.h"

#include "services/AppServices.h"
#include "services/ProtocolEntrances.h"
#include "views/theme/Icons.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/SectionTitle.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace welmora::fleet {

ProtocolHistory::ProtocolHistory(services::AppServices& services,
                                 services::ProtocolParties& parties, Texts texts, QWidget* parent)
    : QWidget(parent), texts_(std::move(texts))
{
    setObjectName(QStringLiteral("protocolHistory"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(16);
    title_ = new views::SectionTitle(texts_.title + QStringLiteral(" (0)"), nullptr, this);
    column->addWidget(title_);

    errorView_ = new QWidget(this);
    errorBox_ = new QVBoxLayout(errorView_);
    errorBox_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(errorView_);
    busy_ = new QWidget(this);
    auto* busyLayout = new QVBoxLayout(busy_);
    busyLayout->addWidget(new views::BusyIndicator, 0, Qt::AlignHCenter);
    column->addWidget(busy_);
    empty_ = new views::EmptyState(views::icons::Glyph::protocols, texts_.emptyTitle,
                                   texts_.emptyMessage, nullptr, this);
    empty_->setObjectName(QStringLiteral("historyEmpty"));
    column->addWidget(empty_);
    // The list object is a controller here: only its widget goes into the column, while the
    // protocols are handed to the object itself.
    list_ = services.protocolEntrances().createProtocolList(parties, this);
    list_->widget()->setObjectName(QStringLiteral("historyList"));
    list_->widget()->setAccessibleName(texts_.title);
    column->addWidget(list_->widget());
    // The cast gives the braced list a single element type, which the loop needs to deduce it.
    for (QWidget* part : {errorView_, busy_, static_cast<QWidget*>(empty_), list_->widget()}) {
        part->hide();
    }
}

void ProtocolHistory::showProtocols(const store::Watch<std::vector<store::Protocol>>& protocols)
{
    const bool failed = protocols.hasError();
    // An error wins over data: a watch that has both counts as failed, and its value is not read.
    const bool arrived = !failed && protocols.hasData();
    const size_t count = arrived ? protocols.value().size() : 0;
    // The count is 0 while loading or after an error. A title "Historia" with 3 protocols reads
    // "HISTORIA (3)".
    title_->titleLabel()->setText(
        QLocale().toUpper(texts_.title + QStringLiteral(" (") + QString::number(count) + ')'));
    // Repeated calls with the same error keep the existing panel instead of recreating it.
    if (failed && protocols.errorText() != shownError_) {
        shownError_ = protocols.errorText();
        // takeAt hands over the layout item but does not delete its widget, so both are deleted
        // here.
        while (QLayoutItem* item = errorBox_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        auto* error = new views::ErrorPanel(
            QStringLiteral("Nie udało się wczytać historii protokołów."), shownError_);
        error->setObjectName(QStringLiteral("historyError"));
        errorBox_->addWidget(error);
    }
    // Forgetting the text after a recovery makes the same error, if it returns, build a fresh
    // panel.
    if (!failed) {
        shownError_.clear();
    }
    // An empty result is passed on too, so the list does not keep earlier protocols; on failure or
    // loading its contents stay untouched but hidden.
    if (arrived) {
        list_->setProtocols(protocols.value());
    }
    // The four conditions exclude one another and cover every case, so they must be changed
    // together.
    errorView_->setVisible(failed);
    busy_->setVisible(!failed && !arrived);
    empty_->setVisible(arrived && count == 0);
    list_->widget()->setVisible(arrived && count > 0);
}

}  // namespace welmora::fleet
