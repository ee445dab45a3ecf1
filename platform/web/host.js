// The host the game calls, as an app's Java activity is called on a phone: the
// interstitial advertisement, the banners and the back key on the title scene.
// A page that embeds the game sets window.hiddenTenHost to an object of its own,
// before or after this file runs; a method it leaves out counts as missing (the game
// then does what it does for a missing host method: nothing). This default does
// nothing and never has an advertisement.
window.hiddenTenHost = window.hiddenTenHost || {
  // Whether a full-screen advertisement is ready to show: a boolean.
  isInterstitialAvailable: function () { return false; },
  showInterstitial: function () {},
  showTopBanner: function () {},
  showBottomBanner: function () {},
  bannerEnabled: function () {},
  // The back key on the title scene: the game is left, as a phone app is. Installed,
  // its window closes; in a tab the browser goes back past the game's entry and the
  // step page.js keeps above it, or closes a tab that has nothing before the game.
  BackButtonClicked: function () {
    const installed = window.matchMedia && window.matchMedia('(display-mode: standalone)').matches;
    if (installed || history.length <= 2) window.close();
    else history.go(-2);
  },
};
