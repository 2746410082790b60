#include "protocols/core/ProtocolClosing.h"
#include "protocols/core/SignatureImage.h"
#include "store/records/Domain.h"
#include "store/records/ErrorText.h"
#include "support/FaultyClosingDocuments.h"
#include "support/WizardFixture.h"

#include <QDirIterator>

using namespace welmora;
using namespace welmora::protocols;
using test::await;
using Step = test::FaultyClosingDocuments::Step;

namespace {

QByteArray signaturePng()
{
    return *exportSignaturePng({{QPointF(10, 10), QPointF(80, 40), QPointF(120, 20)}});
}

class ClosingSequenceTest : public test::WizardFixture {
protected:
    ClosingSequenceTest()
    {
        documents = std::make_shared<test::FaultyClosingDocuments>(dir.dataDir(), services->pdf);
        client = addClient();
        vehicle = addVehicle();
        draft = await(services->protocols.createIssueDraft(client.id(), vehicle.id()));
        store::DraftConditions conditions;
        conditions.mileageKm = 12500;
        conditions.fuelLevel = QStringLiteral("3/4");
        draft = await(services->protocols.updateDraft(draft.id(), conditions));
        // Closed two days after the draft was made.
        clock->set(clock->now().addDays(2));
    }

    ClosingServices closingServices()
    {
        services::AppServices& s = *services;
        return ClosingServices{s.database,      s.protocols,    s.photos,
                               s.damageMarkers, s.reservations, s.companyProfile,
                               *documents,      s.clock,        s.seams.dataDir};
    }

    store::Protocol close(std::shared_ptr<ClosingMemory> memory = nullptr)
    {
        if (!memory) {
            memory = std::make_shared<ClosingMemory>();
        }
        return await(closeProtocolSequence(
            closingServices(), ClosingRequest{draft.id(), signaturePng(), {}, {}}, memory));
    }

    // The failure's text form, or empty when the closing succeeded.
    QString closeFailing(std::shared_ptr<ClosingMemory> memory = nullptr)
    {
        try {
            close(std::move(memory));
        } catch (const std::exception& error) {
            return store::errorText(error);
        }
        return {};
    }

    QStringList filesOfProtocol() const
    {
        QStringList files;
        QDirIterator it(dir.dataDir().root() + QStringLiteral("/photos"), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << QFileInfo(it.next()).fileName();
        }
        return files;
    }

    void expectStillADraftWithNothingLeft(const std::string& when)
    {
        const store::Protocol stored = storedProtocol(draft.id());
        EXPECT_EQ(stored.status(), store::ProtocolStatus::draft) << when;
        EXPECT_EQ(stored.signaturePngPath(), std::nullopt) << when;
        EXPECT_EQ(stored.pdfPath(), std::nullopt) << when;
        EXPECT_EQ(countRows(QStringLiteral("protocol_seals")), 0) << when;
        EXPECT_EQ(rows(QStringLiteral("SELECT action FROM audit_events")),
                  QStringList{QStringLiteral("created")})
            << when;
        EXPECT_EQ(filesOfProtocol(), QStringList()) << when;
    }

    std::shared_ptr<test::FaultyClosingDocuments> documents;
    store::Client client;
    store::Vehicle vehicle;
    store::Protocol draft;
};

}  // namespace

TEST_F(ClosingSequenceTest, AFailureAtEachStepLeavesADraftWithoutPathsSealOrFiles)
{
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::function<void()> lift;
        const char* shown;
    };
    // The key goes first: once read, it is kept for the run.
    const std::vector<Case> cases{
        {"signing key", [&] { secrets->failReadsWith(QStringLiteral("zablokowany sejf")); },
         [&] { secrets->failReadsWith(QString()); }, "zablokowany sejf"},
        {"signature image", [&] { documents->failAt = Step::signature; },
         [&] { documents->failAt.reset(); }, "Brak miejsca na dysku"},
        {"PDF build", [&] { documents->failAt = Step::pdfBuild; },
         [&] { documents->failAt.reset(); }, "Brak miejsca na dysku"},
        {"PDF file", [&] { documents->failAt = Step::pdfSave; }, [&] { documents->failAt.reset(); },
         "Brak miejsca na dysku"},
        {"commit",
         [&] {
             execute(
                 QStringLiteral("CREATE TEMP TRIGGER refuse_seal BEFORE INSERT ON "
                                "protocol_seals BEGIN SELECT RAISE(ABORT, 'seal refused'); "
                                "END"));
         },
         [&] { execute(QStringLiteral("DROP TRIGGER temp.refuse_seal")); }, "seal refused"},
    };
    for (const Case& c : cases) {
        c.plant();
        const QString failure = closeFailing();
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.shown)))
            << c.name << ": " << failure.toStdString();
        expectStillADraftWithNothingLeft(c.name);
        c.lift();
    }
    // With every fault gone the same draft closes.
    const store::Protocol finalized = close();
    EXPECT_EQ(finalized.status(), store::ProtocolStatus::finalized);
    EXPECT_EQ(countRows(QStringLiteral("protocol_seals")), 1);
    EXPECT_EQ(await(services->protocols.integrityStatus(draft.id())).status,
              store::ProtocolIntegrityStatus::valid);
}

TEST_F(ClosingSequenceTest, ThePdfShowsTheStoredPartiesAndTheRowAsItIsFinalized)
{
    const store::Protocol finalized = close();
    ASSERT_TRUE(documents->builtFrom);
    const ProtocolPdfData& data = *documents->builtFrom;
    EXPECT_EQ(data.protocol.status(), store::ProtocolStatus::finalized);
    EXPECT_EQ(data.protocol.finalizedAt(), finalized.finalizedAt());
    EXPECT_EQ(data.protocol.version(), finalized.version());
    EXPECT_EQ(data.protocol.signaturePngPath(), finalized.signaturePngPath());
    EXPECT_EQ(data.protocol.mileageKm(), 12500);
    EXPECT_EQ(data.client, client);
    EXPECT_EQ(data.vehicle, vehicle);
    EXPECT_FALSE(data.companyProfile.has_value());
    EXPECT_EQ(data.signaturePng, signaturePng());
    // The closing date, two days after the draft, is what the title bar prints.
    ASSERT_TRUE(finalized.finalizedAt());
    EXPECT_EQ(finalized.finalizedAt()->secsSinceEpoch(), clock->now().secsSinceEpoch());
}

TEST_F(ClosingSequenceTest, AProtocolClosedMeanwhileIsRefusedBeforeAnythingIsWritten)
{
    const store::Protocol first = close();
    const QByteArray sealedSignature = test::fileBytes(*first.signaturePngPath());
    ASSERT_EQ(documents->signaturesWritten, 1);
    const QString failure = closeFailing();
    EXPECT_EQ(failure, QStringLiteral("DomainValidationException: Protokół ") + draft.id() +
                           QStringLiteral(" jest już zamknięty."));
    EXPECT_EQ(documents->signaturesWritten, 1);
    EXPECT_EQ(documents->pdfsWritten, 1);
    EXPECT_TRUE(documents->removed.isEmpty());
    EXPECT_EQ(test::fileBytes(*first.signaturePngPath()), sealedSignature);
}

TEST_F(ClosingSequenceTest, ARetryAfterAnUnansweredCommitFindsItsOwnClosingDone)
{
    // An attempt wrote both files and committed, but its answer never came.
    const QString signature =
        await(documents->saveSignaturePng(signaturePng(), draft.id(), clock->nowLocal()));
    const QString pdf = await(documents->savePdf(QByteArray("%PDF-1.4"), draft.documentNumber(),
                                                 draft.id(), clock->nowLocal()));
    await(services->protocols.finalize(draft.id(), store::SignaturePngPath(signature),
                                       store::PdfPath(pdf)));
    const store::Reservation reservation = await(services->reservations.create(
        vehicle.id(), store::ReservationKind::reservation, clock->now().addSecs(-3600),
        std::nullopt, QStringLiteral("Wynajem"), client.id()));
    auto memory = std::make_shared<ClosingMemory>(ClosingMemory{signature, pdf});

    const store::Protocol finalized = close(memory);
    EXPECT_EQ(finalized.status(), store::ProtocolStatus::finalized);
    EXPECT_EQ(finalized.pdfPath(), pdf);
    EXPECT_EQ(documents->signaturesWritten, 1);
    EXPECT_EQ(documents->pdfsWritten, 1);
    EXPECT_EQ(test::fileBytes(pdf), QByteArray("%PDF-1.4"));
    EXPECT_FALSE(memory->signaturePath);
    // The reservation step of that closing runs now.
    const auto fulfilled = await(services->reservations.getById(reservation.id()));
    ASSERT_TRUE(fulfilled);
    EXPECT_EQ(fulfilled->status(), store::ReservationStatus::fulfilled);
    EXPECT_EQ(fulfilled->issuedProtocolId(), draft.id());
}

TEST_F(ClosingSequenceTest, AReservationOfTheVehicleActiveNowIsFulfilledAndOthersAreNot)
{
    const store::Reservation later = await(services->reservations.create(
        vehicle.id(), store::ReservationKind::reservation, clock->now().addDays(3), std::nullopt,
        QStringLiteral("Później"), client.id()));
    const store::Reservation active = await(services->reservations.create(
        vehicle.id(), store::ReservationKind::reservation, clock->now().addSecs(-60),
        clock->now().addDays(1), QStringLiteral("Teraz"), client.id()));
    close();
    EXPECT_EQ(await(services->reservations.getById(active.id()))->status(),
              store::ReservationStatus::fulfilled);
    EXPECT_EQ(await(services->reservations.getById(later.id()))->status(),
              store::ReservationStatus::planned);
}
