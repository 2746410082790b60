#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QPushButton;

namespace welmora::services {
class AppServices;
}
namespace welmora::store {
class CompanyProfile;
}

namespace welmora::views {
class SurfaceCard;
}

namespace welmora::settings {

class LogoPreview;

// The tab "Firma": the company profile printed on every protocol, with its
// logo. The only writer of the row of company_profiles. Keeps unsaved edits
// for as long as it lives.
class CompanyTab : public QWidget {
    Q_OBJECT

public:
    explicit CompanyTab(services::AppServices& services, QWidget* parent = nullptr);
    ~CompanyTab() override;

    // Fills the form from the stored profile (empty without one); the values
    // count as saved.
    void setProfile(const std::optional<store::CompanyProfile>& profile);

    bool isSaving() const { return saving_; }
    // Whether the form differs from the values last loaded or saved.
    bool isDirty() const;
    bool isFormValid() const;
    const std::optional<QString>& shownLogoPath() const { return shownLogo_; }

    // Checks and writes the profile with its logo; false when refused or failed.
    QCoro::Task<bool> saveCompany();
    // Picks a logo file through the file dialog seam; stored only by a save.
    QCoro::Task<void> pickLogo();
    // Shows no logo; the stored file goes only with a save.
    void removeLogo();
    // Puts the values last loaded or saved back.
    void discardChanges();

signals:
    // The form, its dirtiness or the saving flag changed.
    void stateChanged();

private:
    enum Field { kName, kAddress, kTaxId, kPhone, kEmail, kWebsite, kFooter, kFieldCount };
    struct FormValues {
        std::array<QString, kFieldCount> texts;
        std::optional<QString> logo;
        bool operator==(const FormValues&) const = default;
    };
    struct FieldWidgets {
        QWidget* input = nullptr;
        QLabel* error = nullptr;
        QLabel* counter = nullptr;
        QWidget* footerRow = nullptr;
    };

    // The steps of the constructor: the card of the fields and the logo's card.
    views::SurfaceCard* buildFieldsCard();
    views::SurfaceCard* buildLogoCard();
    QWidget* buildField(Field field, const QString& label, QWidget* input, const QString& errorText,
                        int maxLength);
    QString text(Field field) const;
    void setText(Field field, const QString& value);
    FormValues currentValues() const;
    // The form's values for a stored row (all empty without one).
    static FormValues valuesOf(const std::optional<store::CompanyProfile>& profile);
    void applyValues(const FormValues& values);
    void refresh();
    void refreshLogo();
    void showMessage(const QString& text);

    services::AppServices& services_;
    bool saving_ = false;
    FormValues remembered_;
    std::optional<QString> shownLogo_;
    std::optional<QString> pickedLogo_;

    std::array<FieldWidgets, kFieldCount> fields_{};
    LogoPreview* logoPreview_ = nullptr;
    QLabel* logoTitle_ = nullptr;
    QPushButton* logoPickButton_ = nullptr;
    QPushButton* logoRemoveButton_ = nullptr;
};

}  // namespace welmora::settings
