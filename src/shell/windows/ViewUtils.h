// Keeps a list of item views in step with a list of data items.
#pragma once

#include <functional>
#include <vector>

namespace bz {

// A holder for the binder type and its factory; the deleted constructor rules out instances.
class ViewUtils final {
public:
    ViewUtils() = delete;

    // Pairs views with data by index, not by identity: removing the first of three items updates
    // views 0 and 1 with the shifted data and drops view 2.
    template <class TData, class TView>
    class ItemListBinder final {
    public:
        using RenderItem = std::function<TView(const TData&)>;
        using UpdateItem = std::function<void(const TData&, TView&)>;
        using RemoveItem = std::function<void(TView&)>;

        ItemListBinder(const std::vector<TData>& data, RenderItem render, UpdateItem update,
                       RemoveItem remove)
            : Data(&data),
              RenderFunc(std::move(render)),
              UpdateFunc(std::move(update)),
              RemoveFunc(std::move(remove)) {}

        // Held by reference: the caller keeps the list alive while the binder is used.
        const std::vector<TData>* Data;
        std::vector<TView> Views;
        RenderItem RenderFunc;
        UpdateItem UpdateFunc;
        RemoveItem RemoveFunc;

        // Keeps the address of list, not a copy, so a temporary would dangle by the next Render.
        void UpdateData(const std::vector<TData>& list) {
            Data = &list;
            Render();
        }

        // With 5 views and 3 items, views 3 and 4 are removed and 0 to 2 updated; with 2 views and
        // 4 items, 0 and 1 are updated and 2 and 3 created. Null Data counts as an empty list.
        void Render() {
            const size_t count = Data ? Data->size() : 0;
            if (Views.size() > count) {
                // Runs before the erase, while the views still exist.
                if (RemoveFunc) {
                    for (size_t i = count; i < Views.size(); ++i) {
                        RemoveFunc(Views[i]);
                    }
                }
                Views.erase(Views.begin() + static_cast<std::ptrdiff_t>(count), Views.end());
            }
            for (size_t i = 0; i < count; ++i) {
                if (i >= Views.size()) {
                    // Here i equals Views.size(), so the new view lands at its item's index.
                    // RenderFunc must not be empty: calling an empty std::function throws.
                    Views.push_back(RenderFunc((*Data)[i]));
                } else if (UpdateFunc) {
                    UpdateFunc((*Data)[i], Views[i]);
                }
            }
        }
    };

    // Renders nothing until UpdateData or Render is called.
    template <class TData, class TView>
    static ItemListBinder<TData, TView> Bind(
        const std::vector<TData>& data,
        typename ItemListBinder<TData, TView>::RenderItem renderFunc,
        typename ItemListBinder<TData, TView>::UpdateItem updateFunc = nullptr,
        typename ItemListBinder<TData, TView>::RemoveItem removeFunc = nullptr) {
        return ItemListBinder<TData, TView>(data, std::move(renderFunc), std::move(updateFunc),
                                            std::move(removeFunc));
    }
};

}  // namespace bz
