#pragma once
// While a model tells its observers (xfBaseModel::UpdateAllObservers): the sender of that notification,
// nullptr for a notification without one and outside any notification. An observer that treats a
// notification without sender (the answers' refresh) differently from one a view sent reads it here.
class xfModelObserver;

[[nodiscard]] xfModelObserver* xfGetUpdateSender();
