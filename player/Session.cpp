namespace storybook_player_placeholder {}
