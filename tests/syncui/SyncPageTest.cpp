/*
 * Checks phone sync at two levels: the address and QR helpers alone, then the page with a running
 * server behind it. In the page tests makePage hosts a page with fixed addresses, and startAndWait
 * must follow it before anything touches the session or the server. The session's QR text lets a
 * PhoneClient connect; its requests come back as server events, which the page turns into log
 * tiles and labels that the tests read. Time is moved by hand: a test advances the fixture's
 * clock, then fires the page's ticker so that the countdown is worked out again.
 */
#include "support/PageFixture.h"
#include "support/PhoneClient.h"
#include "support/TextFit.h"
#include "support/Timers.h"
#include "sync/core/NetworkAddresses.h"
#include "sync/ui/PairingQrCode.h"
#include "sync/ui/SyncPage.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/PageHeader.h"
#include "views/widgets/SectionHeader.h"
#include "views/theme/Theme.h"
#include "views/theme/UiFont.h"
#include "views/widgets/StatusPill.h"

// Has to stand before the ZXing include: it makes Result::text() return UTF-8 in a std::string,
// which decodeQr hands to QString::fromStdString.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace welmora;
using namespace welmora::sync;
using test::await;
using test::waitUntil;

namespace {

// Gives back an empty string when no valid QR code is found, so a caller comparing with the
// expected text gets an ordinary test failure.
QString decodeQr(const QImage& image)
{
    // The view below only points at these pixels, so the grey copy must stay alive until
    // ReadBarcode is done. Grayscale8 has one byte per pixel, as Lum expects.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The row stride is passed because QImage pads each row to a multiple of four bytes: a grey
    // image 301 pixels wide has rows of 304 bytes.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

class SyncPageTest : public test::PageFixture {
protected:
    // Waits for the page's own address listing to finish before putting the test's candidates in,
    // so that the outcome does not hang on the network of the machine. The wait is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    SyncPage* makePage(std::vector<NetworkAddressCandidate> candidates)
    {
        page = host(new SyncPage(
            *services, syncRepositoryOver(*db, services->seams.dataDir, services->clock)));
        EXPECT_TRUE(waitUntil([this] { return page->addressesListed(); }));
        page->setCandidates(std::move(candidates));
        return page;
    }

    // Needs a page from makePage that shows the start button. The wait also ends when starting has
    // failed, so a failed start is reported by the second ASSERT at once and not after a timeout.
    void startAndWait()
    {
        click("startSyncButton");
        ASSERT_TRUE(waitUntil([this] { return page->isRunning() || !page->isStarting(); }));
        ASSERT_TRUE(page->isRunning());
    }

    // The pill is dereferenced unchecked, so it must be on the page when this is called.
    QString pillText() const { return find<views::StatusPill>("expiryPill")->text(); }

    SyncPage* page = nullptr;
};

// The last field agrees with isPrivateIpv4 for these ranges; the page words a true one as a local
// network and a false one as an external address.
const NetworkAddressCandidate kWifi{"192.168.1.20", "Wi-Fi", true};
const NetworkAddressCandidate kVpn{"100.64.0.7", "Tunel VPN", false};

}  // namespace

TEST(NetworkAddresses, PrivateRanges)
{
    // The 172 rows sit on both sides of the private block, which runs from 172.16 to 172.31:
    // 172.15 and 172.32 are already outside. Text without exactly four numeric parts counts as not
    // private.
    const std::pair<const char*, bool> cases[] = {
        {"10.1.2.3", true},    {"172.16.0.1", true},  {"172.31.255.1", true}, {"192.168.0.5", true},
        {"172.32.0.1", false}, {"172.15.9.9", false}, {"192.169.0.1", false}, {"100.64.0.1", false},
        {"8.8.8.8", false},    {"10.1.2", false},     {"10.1.2.3.4", false},  {"x.1.2.3", false},
        {"", false},
    };
    for (const auto& [address, isPrivate] : cases) {
        EXPECT_EQ(isPrivateIpv4(address), isPrivate) << address;
    }
}

TEST(NetworkAddresses, VirtualAdaptersGoLast)
{
    for (const char* name : {"vEthernet (WSL)", "VirtualBox Host-Only", "VMware Network Adapter",
                             "docker0", "veth12ab", "br-5f3a", "Loopback Pseudo-Interface"}) {
        EXPECT_TRUE(isVirtualAdapter(name)) << name;
    }
    // The name bridge0 guards against too wide a match: br-5f3a above is virtual, but starting
    // with "br" is not enough.
    for (const char* name : {"Wi-Fi", "Ethernet", "wlan0", "eth0", "bridge0"}) {
        EXPECT_FALSE(isVirtualAdapter(name)) << name;
    }
    // The docker0 entry carries the same true flag as the Wi-Fi ones, yet must end up behind the
    // tunnel, whose flag is false. A virtual adapter's name therefore outweighs the flag.
    std::vector<NetworkAddressCandidate> list{{"172.17.0.1", "docker0", true},
                                              {"192.168.1.9", "Wi-Fi", true},
                                              {"100.64.0.7", "Tunel", false},
                                              {"192.168.1.10", "Wi-Fi", true}};
    std::sort(list.begin(), list.end(), compareAddressCandidates);
    EXPECT_EQ(list[0].address, "192.168.1.10");  // plain text order: "1" before "9"
    EXPECT_EQ(list[1].address, "192.168.1.9");
    EXPECT_EQ(list[2].address, "100.64.0.7");
    EXPECT_EQ(list[3].address, "172.17.0.1");
    // This reads the adapters of the machine running the test, so it checks only what must hold
    // anywhere. An empty list passes.
    for (const NetworkAddressCandidate& c : listLanIpv4AddressesNow()) {
        EXPECT_FALSE(c.address.startsWith("127.")) << c.address.toStdString();
    }
}

TEST(NetworkAddresses, Countdown)
{
    using std::chrono::milliseconds;
    EXPECT_EQ(formatRemaining(milliseconds(300000)), "5:00");
    // Part seconds are dropped, not rounded: 299600 ms is 299 whole seconds, which is 4 minutes
    // and 59 seconds. For the same reason 999 ms already reads 0:00.
    EXPECT_EQ(formatRemaining(milliseconds(299600)), "4:59");
    EXPECT_EQ(formatRemaining(milliseconds(7000)), "0:07");
    EXPECT_EQ(formatRemaining(milliseconds(999)), "0:00");
    EXPECT_EQ(formatRemaining(milliseconds(0)), "0:00");
}

TEST(PairingQr, DecodesToThePairingText)
{
    const QString text = QStringLiteral(
        R"({"v":1,"h":"192.168.1.20","p":50123,"t":"abcdefghijklmnopqrstuvwxyz012345","n":"Biuro","e":"2026-05-04T10:05:00.000Z"})");
    const QImage image = renderPairingQr(text);
    // Fatal on a mismatch, because the loop below reads pixels up to index 299 in both directions.
    ASSERT_EQ(image.size(), QSize(300, 300));
    EXPECT_EQ(decodeQr(image), text);
    // The quiet zone is white.
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(image.pixelColor(i, 5), QColor(Qt::white));
        ASSERT_EQ(image.pixelColor(5, i), QColor(Qt::white));
    }
}

TEST_F(SyncPageTest, WithoutAddressesShowsTheNoNetworkState)
{
    makePage({});
    auto* empty = find<views::EmptyState>("noNetwork");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->titleLabel()->text(), "Brak połączenia z siecią");
    // The empty state takes the place of the start button, so a server cannot be started from here
    // without an address. findChild returns null when nothing matches.
    EXPECT_EQ(navigator->findChild<QPushButton*>("startSyncButton"), nullptr);
}

TEST_F(SyncPageTest, ListsTheAddressesWithTheirDescriptions)
{
    makePage({kWifi});
    // Looks the header up again on each call, so no widget pointer is kept across setCandidates.
    auto description = [this] {
        return navigator->findChild<views::SectionHeader*>()->descriptionLabel()->text();
    };
    EXPECT_EQ(description(), "Telefon połączy się z tym adresem po zeskanowaniu kodu.");
    page->setCandidates({kWifi, kVpn});
    EXPECT_EQ(description(),
              "Ten komputer ma kilka adresów. Jeśli telefon nie może się połączyć, "
              "wybierz inny.");
    QStringList subtitles;
    for (QLabel* label : navigator->findChildren<QLabel*>("addressSubtitle")) {
        subtitles << label->text();
    }
    EXPECT_EQ(subtitles,
              (QStringList{"Sieć lokalna — Wi-Fi",
                           "Adres zewnętrzny (Tunel VPN) — zwykle VPN, telefon go nie zobaczy"}));
    const auto choices = navigator->findChildren<QRadioButton*>("addressChoice");
    // Fatal, since the next line indexes the list. The first address is expected to be chosen
    // without a click.
    ASSERT_EQ(choices.size(), 2);
    EXPECT_TRUE(choices[0]->isChecked());
    EXPECT_EQ(find<QPushButton>("startSyncButton")->text(), "Pokaż kod parowania");
    shot("sync-idle");
}

TEST_F(SyncPageTest, RunsTheServerShowsTheCodeAndFollowsThePhone)
{
    // The VPN address comes first here, so the Wi-Fi host checked below can only come from the
    // click on the second choice.
    makePage({kVpn, kWifi});
    navigator->findChildren<QRadioButton*>("addressChoice")[1]->click();
    startAndWait();
    // A copy, so the checks below do not depend on how long the page keeps its own session.
    const PairingSession session = *page->session();
    EXPECT_EQ(session.host, "192.168.1.20");
    EXPECT_EQ(page->findChild<views::PageHeader*>()->subtitleLabel()->text(),
              QString("Adres dla telefonu: 192.168.1.20:%1").arg(session.port));
    EXPECT_TRUE(find<QPushButton>("stopSyncButton")->isVisible());
    EXPECT_EQ(pillText(), "Kod ważny jeszcze 5:00");

    // The code on screen decodes to the pairing payload.
    QWidget* qr = find<QWidget>("pairingQr");
    ASSERT_TRUE(qr && qr->isVisible());
    // Grabbing the widget decodes what is really painted at its size on the page, not just the
    // image that renderPairingQr makes.
    const QImage shown = qr->grab().toImage();
    EXPECT_EQ(decodeQr(shown), session.qrText());
    shot("sync-running");

    // Advancing the clock alone does not redraw the pill; the ticker has to fire too. One second
    // off the 300 leaves 299, shown as 4:59.
    clock->advanceSecs(1);
    test::fireNow(page->ticker());
    EXPECT_EQ(pillText(), "Kod ważny jeszcze 4:59");

    // The phone pairs over the loopback address.
    test::PhoneClient phone(session.qrText());
    EXPECT_EQ(await(phone.hello()).status, 200);
    // The reply to the phone can arrive before the page has handled the event, so the log is
    // awaited before the widgets are checked.
    ASSERT_TRUE(waitUntil([this] { return !page->eventLog().empty(); }));
    EXPECT_FALSE(find<QWidget>("pairingQr")->isVisible());
    EXPECT_TRUE(find<QLabel>("pairedIcon")->isVisible());
    EXPECT_EQ(pillText(), "Telefon połączony");
    EXPECT_EQ(navigator->findChildren<QWidget*>("syncEventTile").size(), 1);
    shot("sync-paired");

    // After five minutes the code reads expired, though the phone stays paired.
    clock->advanceSecs(300);
    test::fireNow(page->ticker());
    EXPECT_EQ(pillText(), "Kod wygasł — zatrzymaj i uruchom ponownie");
    // Expiry ends the code, not the pairing: 301 seconds after the start, a phone that paired in
    // time is still answered.
    EXPECT_EQ(await(phone.hello()).status, 200);

    click("stopSyncButton");
    EXPECT_FALSE(page->isRunning());
    EXPECT_TRUE(find<QPushButton>("startSyncButton"));
    EXPECT_EQ(page->findChild<views::PageHeader*>()->subtitleLabel()->text(),
              "Przenieś protokoły z telefonu na ten komputer");
    // Zero is not an HTTP status: once the server has stopped, the phone gets no answer.
    EXPECT_EQ(await(phone.hello()).status, 0);
}

// Refused uploads reach the log as what was refused and why, without the
// values that were sent, and every text wraps inside the card, an id
// without a single space included.
TEST_F(SyncPageTest, RefusalsAreDescribedAndWrapInsideTheLog)
{
    execute(
        "INSERT INTO clients (id, created_at, updated_at, full_name) "
        "VALUES ('c1', 1773480030, 1773480030, 'Anna Nowak')");
    execute(
        "INSERT INTO vehicles (id, created_at, updated_at, registration_number) "
        "VALUES ('v1', 1773480030, 1773480030, 'WX 1')");
    // The protocol names v1 and c1, so both rows go in before it. Its finalized status is what
    // gets the marker m1 refused below.
    execute(
        "INSERT INTO protocols (id, created_at, updated_at, vehicle_id, client_id, kind, "
        "document_number, status) VALUES ('p1', 1773480030, 1773480030, 'v1', 'c1', "
        "'issue', 'WYD/2026/0001-AB12CD34', 'finalized')");
    makePage({kWifi});
    startAndWait();
    test::PhoneClient phone(page->session()->qrText());
    ASSERT_EQ(await(phone.hello()).status, 200);
    const QJsonObject common{{"createdAt", "2026-03-14T10:00:00.000Z"},
                             {"updatedAt", "2026-03-14T10:00:00.000Z"}};
    // The fields come by value, so adding the two common timestamps leaves the caller's object as
    // it was. That matters for marker, which is reused below.
    const auto meta = [&](const QString& id, const QString& type, QJsonObject fields) {
        for (auto it = common.begin(); it != common.end(); ++it) {
            fields.insert(it.key(), it.value());
        }
        return QJsonObject{{"id", id},
                           {"type", type},
                           {"version", 1},
                           {"updatedAt", "2026-03-14T10:00:00.000Z"},
                           {"fields", fields}};
    };
    const QJsonObject marker{
        {"protocolId", "p1"}, {"view", "left"}, {"kind", "dent"}, {"x", 0.5}, {"y", 0.5}};
    // A refused item is still answered with 200; the refusal shows only in the page's log.
    EXPECT_EQ(await(phone.putItem("m1", meta("m1", "damageMarker", marker), {})).status, 200);
    // An id of 9 + 150 = 159 characters with no space, so a label that breaks lines only between
    // words would run out of the card.
    const QString longId = "znacznik-" + QString(150, QLatin1Char('x'));
    QJsonObject outside = marker;
    outside.remove("protocolId");
    outside.insert("x", 2.0);
    EXPECT_EQ(await(phone.putItem(longId, meta(longId, "damageMarker", outside), {})).status, 200);
    // The name has 13 + 200 = 213 characters against a limit of 200. Unlike the two refusals, this
    // is answered with 500 and logged as an error giving the length but not the name.
    const QJsonObject client{{"fullName", "Jan Kowalski " + QString(200, QLatin1Char('x'))},
                             {"phone", "600100200"}};
    EXPECT_EQ(await(phone.putItem("c9", meta("c9", "client", client), {})).status, 500);
    // Four events in order: the pairing, two refusals and one error. The indexes used on texts
    // below rely on this count.
    ASSERT_TRUE(waitUntil([this] { return page->eventLog().size() == 4; }));

    QStringList texts;
    for (const SyncServerEvent& event : page->eventLog()) {
        texts << event.text;
    }
    EXPECT_EQ(texts.mid(1, 1),
              QStringList{"Odrzucono m1: Protokół WYD/2026/0001-AB12CD34 jest zamknięty — jego "
                          "treści nie można zmienić przez synchronizację. Do poprawki zamkniętego "
                          "dokumentu służy korekta."});
    EXPECT_TRUE(texts[2].startsWith("Odrzucono " + longId + ": Odrzucono pozycję"));
    EXPECT_EQ(texts[3],
              "Błąd obsługi żądania: nie zapisano pozycji c9 (dane klienta): dane "
              "niezgodne z definicją tabeli — imię i nazwisko: za długie (najwyżej 200 "
              "znaków, podano 213)");
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains("Kowalski") || text.contains("Companion")) << text.toStdString();
    }

    QWidget* log = find<QWidget>("syncLog");
    const auto tiles = log->findChildren<QWidget*>("syncEventTile");
    ASSERT_EQ(tiles.size(), 4);
    // Lets posted events, such as layout requests, run before positions are measured.
    test::deliverPosted();
    const QRect card = log->contentsRect();
    for (QWidget* tile : tiles) {
        for (QLabel* label : tile->findChildren<QLabel*>()) {
            // Moves the label's rectangle into the log's coordinates, the ones contentsRect uses.
            // QRect::right() is the last column inside, so equal values still fit.
            const QRect shown(label->mapTo(log, QPoint(0, 0)), label->size());
            EXPECT_LE(shown.right(), card.right()) << label->text().toStdString();
        }
    }
    // Labels could also fit because the card itself had grown too wide, so its right edge is
    // checked against the navigator as well.
    EXPECT_LE(log->mapTo(navigator.get(), QPoint(log->width(), 0)).x(), navigator->width());
    test::expectNothingClipped(log);
    shot("sync-refused");
}

// In the smallest window, long names and long texts wrap inside their cards:
// the address and the computer's name in the pairing card, a device's name
// and an error in the log.
TEST_F(SyncPageTest, LongTextsWrapInsideTheCardsOfTheSmallestWindow)
{
    makePage({{"192.168.100.200", "Karta sieciowa Ethernet na płycie głównej komputera", true}});
    // Sets the navigator to 884 by 680 before the start, so the running page is laid out in that
    // space.
    navigator->resize(1100 - 216, 680);
    startAndWait();
    const QString device =
        QStringLiteral("Telefon-serwisowy-warsztatu-Kowalski-i-Synowie-Samsung-Galaxy-XCover7");
    const std::pair<SyncServerEventKind, QString> events[] = {
        {SyncServerEventKind::paired, "Połączono z urządzeniem " + device + "."},
        {SyncServerEventKind::received,
         "Odebrano protokół WYD/2026/0001-AB12CD34 z 24 zdjęciami od urządzenia " + device},
        {SyncServerEventKind::error,
         "Błąd obsługi żądania z adresu 192.168.100.200: nie zapisano pozycji "
         "zdjecie-przod-lewy-" +
             QString(60, QLatin1Char('x')) +
             " (zdjęcie), bo plik nie dotarł w całości — połączenie zostało przerwane"},
    };
    for (const auto& [kind, text] : events) {
        // Raises the server's signal directly, so the log gets these exact texts without a phone.
        // The server exists only after a successful start.
        emit page->server()->serverEvent(SyncServerEvent{kind, text});
    }
    test::deliverPosted();
    for (const char* name : {"syncLog", "syncPairingCard"}) {
        SCOPED_TRACE(name);
        QWidget* card = find<QWidget>(QString::fromLatin1(name));
        ASSERT_TRUE(card);
        const QRect inside = card->contentsRect();
        for (QLabel* label : card->findChildren<QLabel*>()) {
            const QRect shown(label->mapTo(card, QPoint(0, 0)), label->size());
            EXPECT_LE(shown.right(), inside.right()) << label->text().toStdString();
        }
        EXPECT_LE(card->mapTo(navigator.get(), QPoint(card->width(), 0)).x(), navigator->width());
        test::expectNothingClipped(card);
    }
    test::expectNoTextCut(page, "sync page");
    shot("sync-long-texts-1100");
}

// In a face wider than the bundled one the expired code's sentence does not
// fit the pairing card on one line: the pill wraps it inside the card.
TEST_F(SyncPageTest, TheExpiredCodesSentenceWrapsInsideThePairingCardInAWideFont)
{
    // The family is a setting for the whole application, and the theme has to be built again
    // before widgets follow it.
    views::theme::useUiFamily(QStringLiteral("DejaVu Sans"));
    views::buildAppTheme(*qApp);
    makePage({kWifi});
    navigator->resize(1100 - 216, 680);
    startAndWait();
    clock->advanceSecs(301);
    test::fireNow(page->ticker());
    ASSERT_EQ(pillText(), "Kod wygasł — zatrzymaj i uruchom ponownie");
    auto* pill = find<views::StatusPill>("expiryPill");
    QWidget* card = find<QWidget>("syncPairingCard");
    // The pill takes its new size some time after its text changes, so the geometry is read only
    // once the two agree.
    ASSERT_TRUE(waitUntil([&] { return pill->size() == pill->sizeHint(); }));
    const QRect shown(pill->mapTo(card, QPoint(0, 0)), pill->size());
    EXPECT_TRUE(card->contentsRect().contains(shown))
        << shown.right() << " past " << card->contentsRect().right();
    // Shows that the sentence really wrapped: the pill must be taller than one holding a single
    // short word.
    EXPECT_GT(pill->height(), views::StatusPill::sizeFor(QStringLiteral("Kod"), false).height());
    shot("sync-expired-dejavu");
    // Puts the bundled face back, since later tests in the same process share this setting.
    views::theme::useUiFamily(views::theme::bundledUiFamily());
    views::buildAppTheme(*qApp);
}

TEST_F(SyncPageTest, KeepsTheNewest200Events)
{
    makePage({kWifi});
    startAndWait();
    // Sends numbers 0 to 200, one more than the log keeps, so only number 0 drops out and number 1
    // becomes the front.
    for (int i = 0; i < 201; ++i) {
        emit page->server()->serverEvent(
            SyncServerEvent{SyncServerEventKind::received, QString("Odebrano: %1").arg(i)});
    }
    ASSERT_EQ(page->eventLog().size(), 200u);
    EXPECT_EQ(page->eventLog().front().text, "Odebrano: 1");
    click("stopSyncButton");
    startAndWait();
    // A new start begins with an empty log; the events of the previous run are not carried over.
    EXPECT_TRUE(page->eventLog().empty());
}

TEST_F(SyncPageTest, AFailedStartShowsTheReasonAndLeavesNoServer)
{
    // The device identity cannot be read: a folder stands where its file goes.
    QDir().mkpath(dir.filePath("device-id.txt"));
    makePage({kWifi});
    click("startSyncButton");
    // Waits for the attempt to end, not for isRunning, which does not become true here.
    ASSERT_TRUE(waitUntil([this] { return !page->isStarting(); }));
    EXPECT_FALSE(page->isRunning());
    EXPECT_EQ(page->server(), nullptr);
    auto* error = find<views::ErrorPanel>("syncError");
    ASSERT_TRUE(error);
    EXPECT_TRUE(
        error->messageLabel()->text().startsWith("Nie udało się uruchomić synchronizacji: "));
    // The button has to be usable again so that the user can retry after the error.
    EXPECT_TRUE(find<QPushButton>("startSyncButton")->isEnabled());
}

TEST_F(SyncPageTest, ARestoreStopsTheServerFirst)
{
    makePage({kWifi});
    startAndWait();
    test::PhoneClient phone(page->session()->qrText());
    EXPECT_EQ(await(phone.hello()).status, 200);
    services->restoresBegun.set(services->restoresBegun.value() + 1);
    // Checked without waiting: the server must be stopped by the time set() returns, so that a
    // restore does not begin beside a running one.
    EXPECT_FALSE(page->isRunning());
    EXPECT_EQ(await(phone.hello()).status, 0);
}
