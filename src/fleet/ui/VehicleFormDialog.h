#pragma once

#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace welmora::services {
class AppServices;
}
class QHBoxLayout;

namespace welmora::fleet {

class FormActions;
class FormErrorBox;
class FormField;

// "Nowy pojazd zastępczy": the form of a new vehicle, shown as a dialog
// route of result store::Vehicle; dismissing it gives none. The fields are
// checked when the user saves; the repository's refusals stay in the dialog.
class VehicleFormDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 460;

    explicit VehicleFormDialog(services::AppServices& services, QWidget* parent = nullptr);

    // Shows the form as a dialog on the navigator of `from`; completes with the
    // created record, or none when it was left without saving.
    static QCoro::Task<std::optional<store::Vehicle>> show(QWidget* from,
                                                           services::AppServices& services);

    bool isSaving() const;
    QString errorText() const;

private:
    void save();
    void updatePlate();

    services::AppServices& services_;
    QHBoxLayout* plateRow_;
    QWidget* plate_ = nullptr;
    FormField* registration_;
    FormField* make_;
    FormField* model_;
    FormField* vin_;
    FormField* year_;
    FormErrorBox* error_;
    FormActions* actions_;
};

}  // namespace welmora::fleet
