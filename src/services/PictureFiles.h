#pragma once

#include <QString>

#include <optional>

namespace welmora::services {

// The check of a chosen picture that the screens of every subsystem share
// (a protocol's photos, a vehicle's photo, the company logo), as the photo
// import words it: "Plik "notatka.jpg" nie jest zdjęciem: …". None for a
// picture, and for a file that is gone (the copy that follows says so).
std::optional<QString> notAPictureRefusal(const QString& path);

}  // namespace welmora::services
