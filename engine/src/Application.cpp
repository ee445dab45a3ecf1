#include "engine/Application.h"

#include "engine/Log.h"

namespace engine {

namespace {
Application* g_instance = nullptr;
}  // namespace

Application::Application() {
    if (g_instance != nullptr) logDebug("app", "a second application replaces the first");
    g_instance = this;
}

Application::~Application() {
    if (g_instance == this) g_instance = nullptr;
}

Application* Application::instance() { return g_instance; }

}  // namespace engine
