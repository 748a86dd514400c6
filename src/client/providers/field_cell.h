#pragma once

// The two kinds of state cell over GlobalState: one field of the runtime state
// or one field of the settings.

#include "cells/cell.h"
#include "state/global_state.h"

template <class T, T AppState::*Field>
class AppStateCell : public cells::StateCell<T> {
 protected:
  using cells::StateCell<T>::StateCell;
  const T& current() override { return globalState().appState.*Field; }
  void store(T next) override { globalState().appState.*Field = std::move(next); }
  T& field() { return globalState().appState.*Field; }
};

template <class T, T Config::*Field>
class ConfigCell : public cells::StateCell<T> {
 public:
  // Stores fn(current value).
  template <class F>
  void updateState(F&& function) {
    this->update(std::forward<F>(function));
  }

 protected:
  using cells::StateCell<T>::StateCell;
  const T& current() override { return globalState().config.*Field; }
  void store(T next) override { globalState().config.*Field = std::move(next); }
};
