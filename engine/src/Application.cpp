#include "engine/Application.h"

namespace engine {

// Out of line, so the class's virtual table has one home.
Application::Application() = default;
Application::~Application() = default;

}  // namespace engine
