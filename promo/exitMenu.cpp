#include "promo/exitMenu.h"

std::shared_ptr<exitMenu> exitMenu::createExitMenu(eng::Menu* menu, eng::Node* layer) {
  auto dialog = std::make_shared<exitMenu>();
  if (!dialog->init(menu, layer)) return nullptr;
  return dialog;
}

bool exitMenu::init(eng::Menu* menu, eng::Node* layer) {
  setName("exitMenu");
  menu_ = menu;
  owner_ = layer;
  return true;
}
