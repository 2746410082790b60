// The application shell library; its screens and services live beside this file.
namespace welmora::app {
}
