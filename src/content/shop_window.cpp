/*
 * Builds the weapon shop's object tree in code: a backdrop, a category list, a scrolling item
 * list, a confirmation dialog and a loading screen. buildShopWindow drives the work, placing the
 * parts through small layout helpers and storing pointers to them in the ItemManager it returns.
 * Painters for the gun pictures are registered first, and the item rows then refer to those
 * pictures by a name made from the ID. Siblings are created from back to front, so the order of
 * the calls decides what covers what. The veils, equip buttons and equipped labels start hidden.
 */
#include "content/shop_window.h"

#include "content/ui_builder.h"
#include <memory>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/mesh_picture.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/picture_library.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/modal_blocker.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rounded_image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/vertical_layout.h"
#include "shop/blink_effect.h"
#include "shop/category.h"
#include "shop/item.h"
#include "shop/item_manager.h"
#include "weapons/weapon.h"

namespace content {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

namespace {

const Vec4 kBackdrop{0.03f, 0.04f, 0.03f, 0.92f};
const Vec4 kPanel{0.11f, 0.13f, 0.11f, 1.0f};
const Vec4 kRow{0.2f, 0.2f, 0.2f, 1.0f};
const Vec4 kCategory{0.22f, 0.27f, 0.2f, 1.0f};
const Vec4 kOrange{0.85f, 0.55f, 0.1f, 1.0f};
const Vec4 kGreen{0.35f, 0.6f, 0.3f, 1.0f};
const Vec4 kGold{1.0f, 0.82f, 0.25f, 1.0f};

// Every frame of the shop is laid out inside this margin of the screen: it fits 1280x720 and 720x1280.
constexpr float kMargin = 24.0f;
// Both the header's height and the space kept free for it: the categories start at 96 + 16 = 112
// pixels down, and the item viewport's top is inset by 96 + 8 = 104. Changing it moves all three
// together.
constexpr float kHeader = 96.0f;

// Reuses the RectTransform that is already there and adds one only when it is missing, so the
// helpers can call this repeatedly on one object and keep adjusting the same rect.
engine::RectTransform& rectOf(GameObject& obj) {
    auto* rt = obj.getComponent<engine::RectTransform>();
    return rt ? *rt : obj.addComponent<engine::RectTransform>();
}

GameObject& uiObject(engine::Scene& scene, GameObject& parent, const std::string& name) {
    GameObject& obj = scene.createObject(name, &parent);
    obj.setLayer(5);
    return obj;
}

// Stretched over the parent, `inset` pixels in from each side (left, bottom, right, top).
engine::RectTransform& inset(GameObject& obj, float left, float bottom, float right, float top) {
    auto& rt = rectOf(obj);
    rt.setAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    // With the anchors on opposite corners the size is relative to the parent, hence the negative
    // sums. The item viewport passes 16, 16, 16 and 104, which gives a delta of (-32, -120) and an
    // offset of (0, -44): lower by half the difference between the top and bottom insets.
    rt.setSizeDelta({-(left + right), -(bottom + top)});
    rt.setAnchoredPosition({(left - right) * 0.5f, (bottom - top) * 0.5f});
    return rt;
}

// A column hanging from the parent's top, `below` pixels down, as tall as what it stacks.
engine::VerticalLayout& topStack(GameObject& obj, float below) {
    auto& rt = rectOf(obj);
    rt.setAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    // The pivot sits on the top edge, so the column grows downwards when its height changes and
    // its first row stays where it is.
    rt.setPivot({0.5f, 1.0f});
    rt.setAnchoredPosition({0.0f, -below});
    rt.setSizeDelta({0.0f, 0.0f});
    return obj.addComponent<engine::VerticalLayout>();
}

// Adds a new image on every call, so call it once per object. A radius of half the height gives
// fully round ends; half of a square's side gives a circle, as for the coin icon.
engine::RoundedImage& rounded(GameObject& obj, Vec4 color, float radius) {
    auto& img = obj.addComponent<engine::RoundedImage>();
    img.setColor(color);
    img.setCornerRadius(radius);
    return img;
}

GameObject& framedPanel(engine::Scene& scene, GameObject& parent, const std::string& name) {
    GameObject& panel = uiObject(scene, parent, name);
    inset(panel, kMargin, kMargin, kMargin, kMargin);
    rounded(panel, kPanel, 24.0f);
    // Taps on the panel's empty parts stay on it.
    panel.addComponent<engine::ModalBlocker>();
    return panel;
}

// A button whose labels are added by the caller.
engine::Button& bareButton(engine::Scene& scene, GameObject& parent, const std::string& name, const UiPlace& place,
                           Vec4 color) {
    GameObject& obj = uiObject(scene, parent, name);
    auto& rt = rectOf(obj);
    // Both anchors share one point, so the size delta is the button's whole size and does not
    // stretch with the parent.
    rt.setAnchors(place.anchor, place.anchor);
    rt.setAnchoredPosition(place.offset);
    rt.setSizeDelta(place.size);
    rounded(obj, color, place.size.y * 0.5f);
    return obj.addComponent<engine::Button>();
}

// A dark veil over a button that cannot be pressed; the labels drawn after it stay readable.
void disabledVeil(engine::Scene& scene, GameObject& button, Vec2 size) {
    GameObject& veil = uiObject(scene, button, "Disabled");
    // The size has to be the button's own, since the veil is not stretched over it; priceButton
    // passes one constant to both.
    rectOf(veil).setSizeDelta(size);
    rounded(veil, {0.0f, 0.0f, 0.0f, 0.45f}, size.y * 0.5f);
    // Hidden at first, so a new button looks as if it can be pressed.
    veil.setActive(false);
}

// "Coins" with its "Text": the balance in a header.
void coins(engine::Scene& scene, GameObject& header) {
    GameObject& box = uiObject(scene, header, "Coins");
    auto& rt = rectOf(box);
    rt.setAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
    // Measured from the header's left edge: with a centred pivot the 180 pixel box covers x from
    // 20 to 200.
    rt.setAnchoredPosition({110.0f, 0.0f});
    rt.setSizeDelta({180.0f, 56.0f});
    rounded(box, {0.0f, 0.0f, 0.0f, 0.35f}, 28.0f);
    GameObject& icon = uiObject(scene, box, "Icon");
    auto& iconRect = rectOf(icon);
    iconRect.setAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
    iconRect.setAnchoredPosition({28.0f, 0.0f});
    iconRect.setSizeDelta({32.0f, 32.0f});
    rounded(icon, kGold, 16.0f);
    engine::Text& t = makeLabel(scene, box, "Text", "0", {{0.5f, 0.5f}, {18.0f, 0.0f}, {140.0f, 50.0f}}, 28);
    t.setColor(kGold);
}

// "Header" along the top of a panel: a title, the coins and a close button at the right.
GameObject& header(engine::Scene& scene, GameObject& panel, const std::string& titleName, const std::string& title,
                   const std::string& closeCaption) {
    GameObject& h = uiObject(scene, panel, "Header");
    auto& rt = rectOf(h);
    rt.setAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    rt.setPivot({0.5f, 1.0f});
    rt.setSizeDelta({0.0f, kHeader});
    // The title's object name is chosen by the caller because the two panels differ: "Title" for
    // the categories and "Text" for the items, where the caption starts empty.
    makeLabel(scene, h, titleName, title, {{0.5f, 0.5f}, {0.0f, 0.0f}, {260.0f, 60.0f}}, 30);
    coins(scene, h);
    makeButton(scene, h, "CloseButton", closeCaption, {{1.0f, 0.5f}, {-85.0f, 0.0f}, {140.0f, 64.0f}}, nullptr);
    return h;
}

// The gun's model as it hangs in the player's hands, seen from its right side with the barrel to the right.
engine::MeshData gunModel(const GameObject& weaponRoot) {
    // Walks the gun's objects with an explicit stack and joins the vertices of all the visible
    // meshes into one list, expressed in the root's own space.
    engine::MeshData out;
    // Cancels the root's position, rotation and scale in the world, so the picture does not depend
    // on where the gun is at the moment.
    const engine::Mat4 toRoot = glm::inverse(weaponRoot.transform().worldMatrix());
    const engine::MeshRegistry& meshes = weaponRoot.scene().app().meshes();
    std::vector<const GameObject*> stack{&weaponRoot};
    while (!stack.empty()) {
        const GameObject* obj = stack.back();
        stack.pop_back();
        // The root is exempt because a gun that is not in use may be switched off and still needs
        // a picture. An inactive child is skipped together with everything below it, since its
        // children are never pushed.
        if (obj != &weaponRoot && !obj->activeSelf()) continue;  // a muzzle flash and the like
        if (const auto* mr = obj->getComponent<engine::MeshRenderer>()) {
            if (const engine::MeshData* data = meshes.get(mr->mesh)) {
                const engine::Mat4 m = toRoot * obj->transform().worldMatrix();
                // Normals need the inverse transpose: under uneven scaling the plain matrix would
                // tilt them off the surface and spoil the lighting.
                const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
                // The vertex is taken by value, so moving and tinting it leaves the registry's
                // shared mesh untouched.
                for (engine::Vertex v : data->vertices) {
                    v.position = Vec3(m * engine::Vec4(v.position, 1.0f));
                    v.normal = glm::normalize(nm * v.normal);
                    v.color *= mr->tint;
                    out.vertices.push_back(v);
                }
            }
        }
        // Pushed in reverse because the stack hands back the last one first: children A and B go
        // in as B, A, and A is visited with its whole subtree before B.
        for (auto it = obj->children().rbegin(); it != obj->children().rend(); ++it) stack.push_back(it->get());
    }
    return out;
}

// Painted the first time the shop shows it, from the model as it is now.
void drawGunPicture(const Weapon& weapon) {
    engine::MeshPictureView view;
    // The same 256x128 that addItem gives to setPictureSize; change both together.
    view.width = 256;
    view.height = 128;
    // The right-hand factor applies first: the gun is tilted by -12 about z, then turned by 90
    // about y to show its side.
    view.rotation = engine::angleAxis(90.0f, Vec3(0.0f, 1.0f, 0.0f)) * engine::angleAxis(-12.0f, Vec3(0.0f, 0.0f, 1.0f));
    // The painter shares ownership of this copy of the model, so it can run long after this
    // function returns and needs nothing from the gun itself by then.
    auto model = std::make_shared<const engine::MeshData>(gunModel(weapon.gameObject()));
    // Registered under the weapon's ID, while addItem asks for the picture by the item's ID. The
    // two must match for a row to show its gun.
    weapon.app().pictures().addPainter(gunPictureName(weapon.weaponID),
                                       [model, view] { return engine::drawMeshPicture(*model, view); });
}

void addCategory(engine::Scene& scene, GameObject& root, const CategoryData& data) {
    // The category's name is also the object's name and so part of the button's path; names should
    // be unique among the categories. The same holds for item names in addItem.
    GameObject& obj = uiObject(scene, root, data.categoryName);
    rectOf(obj).setSizeDelta({-80.0f, 96.0f});
    rounded(obj, kCategory, 20.0f);
    obj.addComponent<engine::Button>();
    obj.addComponent<Category>().categoryName = data.categoryName;
    makeLabel(scene, obj, "NameText", data.categoryName, {{0.5f, 0.5f}, {0.0f, 0.0f}, {400.0f, 60.0f}}, 36);
    makeBlinkMarker(scene, obj, {{1.0f, 0.5f}, {-40.0f, 0.0f}, {30.0f, 30.0f}});
}

// A price button: a small label over the price, and the veil shown while it cannot be pressed.
void priceButton(engine::Scene& scene, GameObject& item, const std::string& name, const std::string& label,
                 float y, Vec4 color) {
    const Vec2 size{180.0f, 62.0f};
    engine::Button& b = bareButton(scene, item, name, {{1.0f, 0.5f}, {-104.0f, y}, size}, color);
    disabledVeil(scene, b.gameObject(), size);
    makeLabel(scene, b.gameObject(), "LabelText", label, {{0.5f, 0.5f}, {0.0f, 14.0f}, {170.0f, 24.0f}}, 18);
    makeLabel(scene, b.gameObject(), "PriceText", "", {{0.5f, 0.5f}, {0.0f, -11.0f}, {170.0f, 32.0f}}, 26);
}

// Lays out one row: the picture with its name and equipped label at the left, three info lines in
// the middle, the buttons at the right.
void addItem(engine::Scene& scene, GameObject& root, const ItemData& data) {
    GameObject& obj = uiObject(scene, root, data.itemName);
    rectOf(obj).setSizeDelta({-16.0f, 176.0f});
    rounded(obj, kRow, 18.0f);
    Item& item = obj.addComponent<Item>();
    item.categoryName = data.categoryName;
    item.itemName = data.itemName;
    item.itemID = data.itemID;
    item.itemPrice = data.itemPrice;
    item.defaultItem = data.defaultItem;
    item.gameLevelNeeded = data.gameLevelNeeded;
    item.upgradeCostMultiplier = data.upgradeCostMultiplier;

    // Created before the picture so that it lies behind it. It is 188x96 against the picture's
    // 180x90, which leaves a border of 4 pixels at the sides and 3 above and below.
    GameObject& back = uiObject(scene, obj, "PictureBack");
    auto& backRect = rectOf(back);
    backRect.setAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
    backRect.setAnchoredPosition({104.0f, -4.0f});
    backRect.setSizeDelta({188.0f, 96.0f});
    rounded(back, {0.62f, 0.64f, 0.6f, 1.0f}, 14.0f);
    engine::Image& picture = makeImage(scene, obj, "Picture", {{0.0f, 0.5f}, {104.0f, -4.0f}, {180.0f, 90.0f}},
                                       {1.0f, 1.0f, 1.0f, 1.0f});
    picture.setPictureName(gunPictureName(data.itemID));
    picture.setPictureSize({256.0f, 128.0f});
    picture.setPreserveAspect(true);
    makeLabel(scene, obj, "NameText", data.itemName, {{0.0f, 1.0f}, {104.0f, -24.0f}, {200.0f, 36.0f}}, 26);
    engine::Text& selected =
        makeLabel(scene, obj, "SelectedText", "EQUIPPED", {{0.0f, 0.0f}, {104.0f, 20.0f}, {200.0f, 30.0f}}, 22);
    selected.setColor({0.45f, 0.9f, 0.5f, 1.0f});
    selected.gameObject().setActive(false);
    const char* info[] = {"DamageText", "MagCapacityText", "ReloadSpeedText"};
    for (int i = 0; i < 3; ++i) {
        // The three lines are centred at y 40, 0 and -40.
        engine::Text& t = makeLabel(scene, obj, info[i], "", {{0.0f, 0.5f}, {324.0f, 40.0f - 40.0f * i}, {228.0f, 34.0f}}, 18);
        t.setAlignment(engine::TextAlignment::MiddleLeft);
    }
    // The buy button is centred at y 36 and the upgrade button at -40, both 62 high: they cover 5
    // to 67 and -71 to -9, leaving 14 pixels between them inside the 176 pixel row.
    priceButton(scene, obj, "PurchaseButton", "BUY", 36.0f, kOrange);
    // Takes exactly the place and size of the buy button, so only one of the two should be active
    // at a time; a new row starts with the buy button.
    engine::Button& equip =
        makeButton(scene, obj, "EquipButton", "EQUIP", {{1.0f, 0.5f}, {-104.0f, 36.0f}, {180.0f, 62.0f}}, nullptr);
    equip.getComponent<engine::RoundedImage>()->setColor(kGreen);
    equip.gameObject().setActive(false);
    priceButton(scene, obj, "UpgradeButton", "UPGRADE", -40.0f, kOrange);
    makeBlinkMarker(scene, obj, {{1.0f, 1.0f}, {-16.0f, -16.0f}, {24.0f, 24.0f}});
}

void confirmation(engine::Scene& scene, GameObject& window, ItemManager& manager) {
    GameObject& panel = uiObject(scene, window, "ConfirmationPanel");
    // Covers the entire window, so the blocker added below catches taps beside the dialog as well
    // as on it.
    inset(panel, 0.0f, 0.0f, 0.0f, 0.0f);
    panel.addComponent<engine::Image>().setColor({0.0f, 0.0f, 0.0f, 0.6f});
    panel.addComponent<engine::ModalBlocker>();
    GameObject& dialog = uiObject(scene, panel, "ConfirmationDialog");
    rectOf(dialog).setSizeDelta({600.0f, 300.0f});
    rounded(dialog, kPanel, 24.0f);
    makeLabel(scene, dialog, "Text", "", {{0.5f, 0.5f}, {0.0f, 60.0f}, {560.0f, 120.0f}}, 30);
    makeButton(scene, dialog, "YesButton", "YES", {{0.5f, 0.5f}, {-140.0f, -80.0f}, {220.0f, 80.0f}}, nullptr);
    makeButton(scene, dialog, "NoButton", "NO", {{0.5f, 0.5f}, {140.0f, -80.0f}, {220.0f, 80.0f}}, nullptr)
        .getComponent<engine::RoundedImage>()
        ->setColor({0.4f, 0.4f, 0.4f, 1.0f});
    manager.confirmationPanel = &panel;
    manager.confirmationDialog = &dialog;
}

}  // namespace

// Keeps the painters and the rows on the same key: ID 3 gives "shop_gun_3".
std::string gunPictureName(int weaponID) { return "shop_gun_" + std::to_string(weaponID); }

ItemManager& buildShopWindow(engine::Scene& scene, const ShopData& shop, GameObject& weaponsRoot) {
    GameObject& window = makeWindow(scene, "WeaponWindow");
    GameObject& backdrop = makePanel(scene, window, "Backdrop", kBackdrop);
    // No tap goes through the shop to the windows under it.
    backdrop.addComponent<engine::ModalBlocker>();
    ItemManager& manager = window.addComponent<ItemManager>();
    manager.weaponWindow = &window;
    manager.weaponsRoot = &weaponsRoot;
    // The argument true includes inactive guns, so those the player is not holding get a picture
    // too.
    for (Weapon* w : weaponsRoot.getComponentsInChildren<Weapon>(true)) drawGunPicture(*w);

    GameObject& categoryPanel = framedPanel(scene, window, "CategoryPanel");
    header(scene, categoryPanel, "Title", "WEAPON SHOP", "CLOSE");
    GameObject& categories = uiObject(scene, categoryPanel, "Categories");
    topStack(categories, kHeader + 16.0f).spacing = 18.0f;
    for (const CategoryData& c : shop.categories) addCategory(scene, categories, c);
    // Runs after the last row is added, because rows added later would not be placed by this call.
    categories.getComponent<engine::VerticalLayout>()->arrange();
    manager.categoryPanel = &categoryPanel;
    manager.categoryRoot = &categories;

    GameObject& itemPanel = framedPanel(scene, window, "ItemPanel");
    header(scene, itemPanel, "Text", "", "BACK");
    GameObject& viewport = uiObject(scene, itemPanel, "Viewport");
    inset(viewport, 16.0f, 16.0f, 16.0f, kHeader + 8.0f);
    viewport.addComponent<engine::RectMask>();
    GameObject& items = uiObject(scene, viewport, "Items");
    topStack(items, 0.0f).spacing = 12.0f;
    auto& content = rectOf(items);
    for (const ItemData& it : shop.items) addItem(scene, items, it);
    items.getComponent<engine::VerticalLayout>()->arrange();
    // The viewport clips and scrolls while the item column moves inside it; the column is already
    // arranged when it is handed over.
    viewport.addComponent<engine::ScrollRect>().content = &content;
    manager.itemPanel = &itemPanel;
    manager.itemRoot = &items;

    // Built after both panels so that the dialog covers either of them.
    confirmation(scene, window, manager);

    // Last of the window's children and fully opaque, so it hides everything else in the shop, the
    // dialog included.
    GameObject& loading = makePanel(scene, window, "LoadingImage", {0.0f, 0.0f, 0.0f, 1.0f});
    makeLabel(scene, loading, "Text", "LOADING...", {{0.5f, 0.5f}, {0.0f, 0.0f}, {600.0f, 80.0f}}, 48);
    manager.loadingImage = &loading;
    return manager;
}

}  // namespace content
