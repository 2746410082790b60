#pragma once

#include "views/navigation/Navigator.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QPushButton;

namespace welmora::views {
class ButtonBusyIcon;
}

namespace welmora::fleet {

class FormErrorBox;

// The buttons of an entity form, "Anuluj" and the save button, and the save
// itself. "Anuluj" closes the dialog with no result. While a save runs, both
// buttons are disabled and the save button shows a small progress indicator
// in place of its label. The created record closes the dialog with it as the
// result; a refusal of the repository shows its message unchanged in the
// form's error box, any other failure `failurePrefix` and the error's text,
// and the dialog stays open with its values.
class FormActions : public QWidget {
    Q_OBJECT

public:
    // The buttons are named `<namePrefix>Cancel` and `<namePrefix>Save`.
    FormActions(const QString& saveLabel, const QString& namePrefix, QString failurePrefix,
                FormErrorBox* error, QWidget* parent = nullptr);

    bool isSaving() const { return saving_; }

    // Runs `create` unless a save is running already.
    template <class R>
    QCoro::Task<void> save(std::function<QCoro::Task<R>()> create);

signals:
    void saveClicked();

private:
    void setSaving(bool saving);
    void showFailure(std::exception_ptr failure);

    QString saveLabel_;
    QString failurePrefix_;
    FormErrorBox* error_;
    QPushButton* cancel_;
    QPushButton* save_;
    views::ButtonBusyIcon* saveBusy_;
    bool saving_ = false;
};

template <class R>
QCoro::Task<void> FormActions::save(std::function<QCoro::Task<R>()> create)
{
    if (saving_) {
        co_return;
    }
    QPointer<FormActions> self(this);
    setSaving(true);
    std::optional<R> created;
    std::exception_ptr failure;
    try {
        R record = co_await create();
        created.emplace(std::move(record));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (created) {
        views::popWith(this, std::move(*created));
        co_return;
    }
    showFailure(failure);
}

}  // namespace welmora::fleet
