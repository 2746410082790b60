/*
 * Builds the new-client form, checks it and hands the typed values to the client repository.
 * show() places the form on the navigator of the calling widget and waits for the record it
 * yields. While it is open, Enter moves the focus down the fields, each change of the name
 * rebuilds the avatar preview, and the save click runs save(). That method checks the name, then
 * passes a creation function to FormActions, which tracks whether a save is running. The error box
 * is shared with FormActions, and errorText() reads from it.
 */
#include "fleet/ui/ClientFormDialog.h"

#include "fleet/core/EntityFormRules.h"
#include "fleet/ui/FormActions.h"
#include "fleet/ui/FormErrorBox.h"
#include "fleet/ui/FormField.h"
#include "fleet/ui/FormScrollArea.h"
#include "services/AppServices.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Theme.h"
#include "views/widgets/InitialsAvatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <array>
#include <functional>

namespace welmora::fleet {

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
    notesCaption->setBuddy(notes_);
    // Tab leaves the notes box instead of typing a tab character, so the keyboard can go on to the
    // buttons.
    notes_->setTabChangesFocus(true);
    // Two lines of text and 20 pixels more: a line spacing of 16 gives a height of 52.
    notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 2 + 20);
    layout->addWidget(notes_);
    error_ = new FormErrorBox(QStringLiteral("clientFormError"));
    layout->addWidget(error_);

    auto* scroll = new FormScrollArea(column, kWidth);
    outer->addWidget(scroll, 1);

    actions_ =
        new FormActions(QStringLiteral("Zapisz klienta"), QStringLiteral("clientForm"),
                        QStringLiteral("Nie udało się zapisać klienta. Szczegóły: "), error_);
    outer->addWidget(actions_);

    // Enter goes from name to phone to e-mail. At i = 2 there is no next element in the array, so
    // e-mail leads to document_. The document field is wired separately below because its target,
    // the notes box, is a QPlainTextEdit and not a FormField.
    const std::array<FormField*, 3> chain{name_, phone_, email_};
    for (size_t i = 0; i < chain.size(); ++i) {
        FormField* next = i + 1 < chain.size() ? chain[i + 1] : document_;
        connect(chain[i]->edit(), &QLineEdit::returnPressed, next->edit(),
                [next] { next->edit()->setFocus(Qt::TabFocusReason); });
    }
    connect(document_->edit(), &QLineEdit::returnPressed, notes_,
            [this] { notes_->setFocus(Qt::TabFocusReason); });
    connect(name_->edit(), &QLineEdit::textChanged, this, [this] { updateAvatar(); });
    connect(actions_, &FormActions::saveClicked, this, &ClientFormDialog::save);
    // No textChanged has come yet, so without this call the avatar row would stay empty until the
    // first keystroke.
    updateAvatar();
    setFocusProxy(name_->edit());
}

QString ClientFormDialog::errorText() const
{
    return error_->error();
}

void ClientFormDialog::updateAvatar()
{
    // The avatar is replaced, not altered. Deleting a widget also takes it out of its layout, so
    // avatarRow_ holds one avatar at a time; on the first call the pointer is null and the delete
    // does nothing.
    delete avatar_;
    avatar_ = new views::InitialsAvatar(name_->text(), 48);
    avatar_->setObjectName(QStringLiteral("clientAvatarPreview"));
    avatarRow_->addWidget(avatar_, 0, Qt::AlignLeft);
}

bool ClientFormDialog::isSaving() const
{
    return actions_->isSaving();
}

void ClientFormDialog::save()
{
    // A further click during a save is ignored, so one form does not start two creations at once.
    if (actions_->isSaving()) {
        return;
    }
    // The result is set even when it is empty, so a name corrected since the last try no longer
    // counts as a problem below.
    name_->setProblem(clientNameProblem(name_->text()));
    if (!name_->problem().isEmpty()) {
        return;
    }
    store::ClientRepository& clients = services_.clients;
    // The field texts are copied at the click, so typing during the save does not change what is
    // written. The function captures the repository by reference and not the dialog, so it reads
    // no widgets when it runs.
    std::function<QCoro::Task<store::Client>()> create =
        [&clients, name = name_->text(), phone = phone_->text(), email = email_->text(),
         document = document_->text(), notes = notes_->toPlainText()] {
            return clients.create(name, phone, email, document, notes);
        };
    views::spawn(this, actions_->save(std::move(create)));
}

QCoro::Task<std::optional<store::Client>> ClientFormDialog::show(QWidget* from,
                                                                 services::AppServices& services)
{
    // Without a widget or a navigator the call ends with no record before a dialog is allocated.
    views::Navigator* navigator = from ? views::Navigator::of(from) : nullptr;
    if (!navigator) {
        co_return std::nullopt;
    }
    auto* dialog = new ClientFormDialog(services);
    std::optional<store::Client> created = co_await navigator->showDialog<store::Client>(dialog);
    co_return created;
}

}  // namespace welmora::fleet
