// The shared view elements library; its widgets live beside this file.
namespace welmora::views {
}
