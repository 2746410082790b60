#include "fleet/ui/ClientFormDialog.h"

#include "fleet/core/EntityFormRules.h"
#include "fleet/ui/FormField.h"
#include "services/AppServices.h"
#include "store/records/Domain.h"
#include "store/records/ErrorText.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/InitialsAvatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::theme::TextRole;

ClientFormDialog::ClientFormDialog(services::AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("clientFormDialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);
    outer->addWidget(views::theme::makeLabel(QStringLiteral("Nowy klient"), TextRole::dialogTitle));

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    avatarRow_ = new QHBoxLayout;
    layout->addLayout(avatarRow_);
    name_ = new FormField(QStringLiteral("Imię i nazwisko *"), QStringLiteral("clientName"),
                          kClientNameMaxLength);
    layout->addWidget(name_);
    auto* contact = new QHBoxLayout;
    contact->setSpacing(12);
    phone_ = new FormField(QStringLiteral("Telefon"), QStringLiteral("clientPhone"),
                           kClientPhoneMaxLength);
    phone_->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    email_ = new FormField(QStringLiteral("E-mail"), QStringLiteral("clientEmail"));
    email_->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    contact->addWidget(phone_, 1, Qt::AlignTop);
    contact->addWidget(email_, 1, Qt::AlignTop);
    layout->addLayout(contact);
    document_ = new FormField(QStringLiteral("Numer dokumentu (dowód / prawo jazdy)"),
                              QStringLiteral("clientDocument"));
    layout->addWidget(document_);
    QLabel* notesCaption = views::theme::makeLabel(QStringLiteral("Uwagi"), TextRole::bodySmall);
    views::theme::setTone(notesCaption, "secondary");
    layout->addWidget(notesCaption);
    notes_ = new QPlainTextEdit;
    notes_->setObjectName(QStringLiteral("clientNotes"));
    notes_->setTabChangesFocus(true);
    notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 2 + 20);
    layout->addWidget(notes_);
    error_ = new FormErrorBox(QStringLiteral("clientFormError"));
    layout->addWidget(error_);

    auto* scroll = new FormScrollArea(column, kWidth);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Anuluj"));
    cancel_->setObjectName(QStringLiteral("clientFormCancel"));
    views::theme::setVariant(cancel_, "text");
    save_ = new QPushButton(QStringLiteral("Zapisz klienta"));
    save_->setObjectName(QStringLiteral("clientFormSave"));
    views::theme::setVariant(save_, "filled");
    save_->setMinimumWidth(save_->sizeHint().width());
    saveBusy_ = new views::ButtonBusyIcon(save_, c::onAccent);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    outer->addLayout(buttons);

    const std::array<FormField*, 3> chain{name_, phone_, email_};
    for (size_t i = 0; i < chain.size(); ++i) {
        FormField* next = i + 1 < chain.size() ? chain[i + 1] : document_;
        connect(chain[i]->edit(), &QLineEdit::returnPressed, next->edit(),
                [next] { next->edit()->setFocus(Qt::TabFocusReason); });
    }
    connect(document_->edit(), &QLineEdit::returnPressed, notes_,
            [this] { notes_->setFocus(Qt::TabFocusReason); });
    connect(name_->edit(), &QLineEdit::textChanged, this, [this] { updateAvatar(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { views::popNoResult(this); });
    connect(save_, &QPushButton::clicked, this, [this] { views::spawn(this, save()); });
    updateAvatar();
    setFocusProxy(name_->edit());
}

QString ClientFormDialog::errorText() const
{
    return error_->error();
}

void ClientFormDialog::updateAvatar()
{
    delete avatar_;
    avatar_ = new views::InitialsAvatar(name_->text(), 48);
    avatar_->setObjectName(QStringLiteral("clientAvatarPreview"));
    avatarRow_->addWidget(avatar_, 0, Qt::AlignLeft);
}

void ClientFormDialog::setSaving(bool saving)
{
    saving_ = saving;
    cancel_->setEnabled(!saving);
    save_->setEnabled(!saving);
    save_->setText(saving ? QString() : QStringLiteral("Zapisz klienta"));
    saveBusy_->setBusy(saving);
}

QCoro::Task<void> ClientFormDialog::save()
{
    if (saving_) {
        co_return;
    }
    name_->setProblem(clientNameProblem(name_->text()));
    if (!name_->problem().isEmpty()) {
        co_return;
    }
    QPointer<ClientFormDialog> self(this);
    setSaving(true);
    error_->setError(std::nullopt);
    const QString name = name_->text();
    const QString phone = phone_->text();
    const QString email = email_->text();
    const QString document = document_->text();
    const QString notes = notes_->toPlainText();
    std::optional<QString> failure;
    std::optional<store::Client> created;
    try {
        created = co_await services_.clients.create(name, phone, email, document, notes);
    } catch (const store::DomainValidationException& e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("Nie udało się zapisać klienta. Szczegóły: ") +
                  store::errorText(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (created) {
        views::popWith(this, *created);
        co_return;
    }
    setSaving(false);
    error_->setError(failure);
}

QCoro::Task<std::optional<store::Client>> ClientFormDialog::show(QWidget* from,
                                                          services::AppServices& services)
{
    views::Navigator* navigator = from ? views::Navigator::of(from) : nullptr;
    if (!navigator) {
        co_return std::nullopt;
    }
    auto* dialog = new ClientFormDialog(services);
    std::optional<store::Client> created = co_await navigator->showDialog<store::Client>(dialog);
    co_return created;
}

}  // namespace welmora::fleet
