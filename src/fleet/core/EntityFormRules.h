#pragma once

#include <QString>

#include <optional>

namespace welmora::fleet {

// Field rules of the vehicle and client forms, checked when the user saves.

// The longest texts the forms let a person type: the name as the form
// allows it, the phone and the registration number as their columns do.
inline constexpr int kClientNameMaxLength = 120;
inline constexpr int kClientPhoneMaxLength = 40;
inline constexpr int kRegistrationMaxLength = 20;

// "Podaj numer rejestracyjny" for a blank registration number.
std::optional<QString> registrationProblem(const QString& text);
// "Podaj imię i nazwisko klienta" for a blank name.
std::optional<QString> clientNameProblem(const QString& text);
// Blank is no year; otherwise a whole number from 1950 to 2100: "Podaj liczbę"
// for anything else, "Nieprawidłowy rok" outside the range.
std::optional<QString> productionYearProblem(const QString& text);
// The year of a text that passed the rule; none for a blank one.
std::optional<qint64> productionYearOf(const QString& text);

}  // namespace welmora::fleet
