#pragma once

#include "views/async/Spawn.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace welmora::services {
class AppServices;
}

namespace welmora::fleet {

namespace detail {

template <class Form>
QCoro::Task<void> showNewRecordForm(QWidget* from, services::AppServices* services)
{
    co_await Form::show(from, *services);
}

}  // namespace detail

// Opens the form of a new record (`Form::show`) over `page`. The record
// reaches the page through the page's own watch, so the form's result is
// not needed.
template <class Form>
void openNewRecordForm(QWidget* page, services::AppServices& services)
{
    views::spawn(page, detail::showNewRecordForm<Form>(page, &services));
}

}  // namespace welmora::fleet
