#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace welmora::services {
class AppServices;
}
namespace welmora::views {
class ButtonBusyIcon;
}

namespace welmora::store {
class CompanyProfile;
}
namespace welmora::views {
class Navigator;
}

namespace welmora::settings {

class LogoPreview;
class SettingsTabButton;

enum class SettingsTab { general, company, security, backup };

// The answers of the question about unsaved company data.
enum class UnsavedChangesChoice { cancel, discard, save };

// "Masz niezapisane zmiany" as a dialog on `navigator`; none when it was
// dismissed (Escape, a click beside it).
QCoro::Task<std::optional<UnsavedChangesChoice>> showUnsavedChangesDialog(
    views::Navigator& navigator);

// The page "Ustawienia": where the data lives and how protocols are numbered,
// the company profile printed on every protocol (the only writer of the row
// of company_profiles), how the data is protected with the audit log, and the
// backup card. It lives for the whole run, so unsaved company data survives a
// visit to another page; the question about it comes only when the tab
// "Firma" is left. Dialogs go on the navigator of its window.
class SettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPage(services::AppServices& services, QWidget* parent = nullptr);
    ~SettingsPage() override;

    static constexpr int kMaxNameLength = 100;
    static constexpr int kMaxWebsiteLength = 200;
    static constexpr qint64 kMaxLogoBytes = 2 * 1024 * 1024;

    // Valid when the trimmed text is empty or holds exactly 10 digits
    // (separators and other characters aside).
    static bool isTaxIdValid(const QString& text);
    static bool isEmailValid(const QString& text);
    // An address with or without "http://"/"https://" whose host has a dot.
    static bool isWebsiteValid(const QString& text);
    // The website as stored: trimmed, "https://" put in front unless it starts
    // with "http://" or "https://"; none when empty.
    static std::optional<QString> websiteForStorage(const QString& text);

    SettingsTab selectedTab() const { return tab_; }
    bool isLoading() const { return loading_; }
    bool isSaving() const { return saving_; }
    const std::optional<QString>& loadError() const { return loadError_; }
    // Whether the form differs from the values last loaded or saved.
    bool isDirty() const;
    bool isFormValid() const;
    const std::optional<QString>& shownLogoPath() const { return shownLogo_; }

    // Reads the profile and fills the form; runs once at construction and
    // again from the retry of the error panel.
    QCoro::Task<void> load();
    // Checks and writes the profile with its logo; false when refused or failed.
    QCoro::Task<bool> saveCompany();
    // Selects `tab`, asking first when company data would be left unsaved.
    QCoro::Task<void> switchTab(SettingsTab tab);
    // Picks a logo file through the file dialog seam; stored only by a save.
    QCoro::Task<void> pickLogo();
    // Shows no logo; the stored file goes only with a save.
    void removeLogo();
    // Puts the values last loaded or saved back.
    void discardChanges();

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

    QWidget* buildHeader();
    QWidget* buildTabBar();
    QWidget* buildGeneralTab();
    QWidget* buildCompanyTab();
    QWidget* buildSecurityTab();
    QWidget* buildBackupTab();
    QWidget* buildField(Field field, const QString& label, QWidget* input, const QString& errorText,
                        int maxLength);

    QString text(Field field) const;
    void setText(Field field, const QString& value);
    FormValues currentValues() const;
    // The form's values for a stored row (all empty without one).
    static FormValues valuesOf(const std::optional<store::CompanyProfile>& profile);
    void applyValues(const FormValues& values);
    void selectTab(SettingsTab tab);
    void showLoadState();
    void refresh();
    void refreshLogo();
    void showMessage(const QString& text);
    void requestTab(SettingsTab tab);

    services::AppServices& services_;
    SettingsTab tab_ = SettingsTab::general;
    bool loading_ = true;
    bool saving_ = false;
    bool switching_ = false;
    std::optional<QString> loadError_;
    FormValues remembered_;
    std::optional<QString> shownLogo_;
    std::optional<QString> pickedLogo_;

    QStackedWidget* states_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QWidget* errorView_ = nullptr;
    QVBoxLayout* errorLayout_ = nullptr;
    QWidget* contentView_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    views::ButtonBusyIcon* saveBusy_ = nullptr;
    std::array<SettingsTabButton*, 4> tabButtons_{};
    QStackedWidget* tabs_ = nullptr;
    QLabel* dataFolderLabel_ = nullptr;
    std::array<FieldWidgets, kFieldCount> fields_{};
    LogoPreview* logoPreview_ = nullptr;
    QLabel* logoTitle_ = nullptr;
    QPushButton* logoPickButton_ = nullptr;
    QPushButton* logoRemoveButton_ = nullptr;
};

}  // namespace welmora::settings
