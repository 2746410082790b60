#pragma once

#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace welmora::services {
class AppServices;
}
class QHBoxLayout;
class QPlainTextEdit;

namespace welmora::fleet {

class FormActions;
class FormErrorBox;
class FormField;

// "Nowy klient": the form of a new client, shown as a dialog route of result
// store::Client; dismissing it gives none.
class ClientFormDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 460;

    explicit ClientFormDialog(services::AppServices& services, QWidget* parent = nullptr);

    // Shows the form as a dialog on the navigator of `from`; completes with the
    // created record, or none when it was left without saving.
    static QCoro::Task<std::optional<store::Client>> show(QWidget* from,
                                                          services::AppServices& services);

    bool isSaving() const;
    QString errorText() const;

private:
    void save();
    void updateAvatar();

    services::AppServices& services_;
    QHBoxLayout* avatarRow_;
    QWidget* avatar_ = nullptr;
    FormField* name_;
    FormField* phone_;
    FormField* email_;
    FormField* document_;
    QPlainTextEdit* notes_;
    FormErrorBox* error_;
    FormActions* actions_;
};

}  // namespace welmora::fleet
