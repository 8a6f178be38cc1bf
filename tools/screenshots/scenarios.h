// Screenshot scenarios: one function per picture set, each preparing a
// window in a known state and saving it. Add a scenario by writing its
// function in scenarios.cpp and listing it in Scenarios().
#pragma once

#include <QString>
#include <span>

class QWidget;

namespace screenshots {

struct TShotContext {
  QString Folder;  // where the PNG files go
  mutable int Failures = 0;
  // Saves the widget's window as Folder/<name>.png; false on failure.
  bool Save(QWidget* widget, const QString& name) const;
  // Lets pending events (layout, painting, timers) run for `ms`.
  static void Settle(int ms = 100);
};

struct TScenario {
  const char* Name;
  void (*Run)(TShotContext& context);
};

std::span<const TScenario> Scenarios();

}  // namespace screenshots
