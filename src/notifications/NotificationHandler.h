#pragma once
// Local notifications scheduled when the app is suspended and cancelled when it returns;
// remote notifications and deep links. Here: the operations the lifecycle calls; the
// notifications issue fills in what they schedule.
class Main;

class NotificationHandler {
 public:
  void Init(Main& inMain) { main = &inMain; }
  void Update(float dtSec) {}
  void ScheduleLocalNotification() { ++scheduled; }
  void CancelAllLocalNotification() { ++cancelled; }
  int ScheduleCount() const { return scheduled; }
  int CancelCount() const { return cancelled; }

 private:
  Main* main = nullptr;
  int scheduled = 0;
  int cancelled = 0;
};
