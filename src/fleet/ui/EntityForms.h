#pragma once

#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;

namespace welmora::services {
class AppServices;
}

namespace welmora::fleet {

class FormField;

// The rule of the production year: blank is no year, otherwise a whole
// number from 1950 to 2100. Returns the field's message, or none.
std::optional<QString> productionYearProblem(const QString& text);

// The dialog "Nowy pojazd zastępczy". Fields are checked when the user
// saves; the repository's refusals show in the dialog's error box.
class VehicleFormDialog : public QWidget {
    Q_OBJECT

public:
    explicit VehicleFormDialog(services::AppServices& services, QWidget* parent = nullptr);

    // Completes with the created vehicle, or none when the dialog was left.
    static QCoro::Task<std::optional<store::Vehicle>> show(QWidget* from,
                                                           services::AppServices& services);

    bool isSaving() const { return saving_; }

private:
    bool validate();
    void setSaving(bool saving);
    void setError(const QString& text);
    QCoro::Task<void> save();
    void updatePreview();

    services::AppServices& services_;
    FormField* registration_;
    FormField* make_;
    FormField* model_;
    FormField* vin_;
    FormField* year_;
    QStackedLayout* preview_;
    QWidget* plateHolder_;
    QLabel* error_;
    QPushButton* cancel_;
    QPushButton* save_;
    bool saving_ = false;
};

// The dialog "Nowy klient", in the same manner.
class ClientFormDialog : public QWidget {
    Q_OBJECT

public:
    explicit ClientFormDialog(services::AppServices& services, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<store::Client>> show(QWidget* from,
                                                          services::AppServices& services);

    bool isSaving() const { return saving_; }

private:
    void setSaving(bool saving);
    void setError(const QString& text);
    QCoro::Task<void> save();
    void updateAvatar();

    services::AppServices& services_;
    FormField* name_;
    FormField* phone_;
    FormField* email_;
    FormField* document_;
    QPlainTextEdit* notes_;
    QWidget* avatarHolder_;
    QLabel* error_;
    QPushButton* cancel_;
    QPushButton* save_;
    bool saving_ = false;
};

}  // namespace welmora::fleet
